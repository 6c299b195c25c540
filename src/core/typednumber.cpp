/*
 * Checks a typed text character by character and converts it only once its shape and digit counts
 * are accepted, so the first rule broken decides the reported problem.
 */
#include "typednumber.h"

namespace tavlo {

TypedNumber TypedNumber::read(const QString &text, int maxIntegerDigits, int maxDecimals)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, Problem::Empty};
    if (trimmed.startsWith(QLatin1Char('-')))
        return {std::nullopt, Problem::Negative};
    int integerDigits = 0;
    int decimals = 0;
    bool point = false;
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('.')) {
            if (point)
                return {std::nullopt, Problem::NotANumber};
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++(point ? decimals : integerDigits);
        } else {
            return {std::nullopt, Problem::NotANumber};
        }
    }
    if (integerDigits + decimals == 0)
        return {std::nullopt, Problem::NotANumber};
    // Leading zeros do not make a number larger.
    qsizetype firstSignificant = 0;
    // Stops at the last character and at a zero right before the point: "007" skips two and counts
    // as one digit, "0.5" skips none.
    while (firstSignificant < trimmed.size() - 1 &&
           trimmed.at(firstSignificant) == QLatin1Char('0') &&
           trimmed.at(firstSignificant + 1) != QLatin1Char('.'))
        ++firstSignificant;
    if (integerDigits - firstSignificant > maxIntegerDigits)
        return {std::nullopt, Problem::TooLarge};
    if (decimals > maxDecimals)
        return {std::nullopt, Problem::TooPrecise};
    bool ok = false;
    // By now the text holds only ASCII digits and at most one point, so Latin-1 loses nothing.
    const double value = trimmed.toLatin1().toDouble(&ok);
    if (!ok)
        return {std::nullopt, Problem::NotANumber};
    return {value, Problem::None};
}

} // namespace tavlo
