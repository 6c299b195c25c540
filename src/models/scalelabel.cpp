/*
 * Picks weighing-scale labels out of scanned codes and splits them into item code and value. The
 * check digit is compared only once the format matches, and the label is filled in only when that
 * digit agrees.
 */
#include "scalelabel.h"

namespace {

// True for an empty text too, so callers also test the length.
bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool ScaleLabelFormat::isValid() const
{
    return prefix.size() == 2 && allDigits(prefix) && prefix.front() == QLatin1Char('2') &&
           itemDigits >= minItemDigits && itemDigits <= maxItemDigits;
}

std::optional<int> ean13CheckDigit(QStringView twelve)
{
    if (twelve.size() != 12 || !allDigits(twelve))
        return std::nullopt;
    int sum = 0;
    for (qsizetype i = 0; i < 12; ++i) {
        const int digit = twelve[i].unicode() - '0';
        sum += (i % 2 == 0) ? digit : 3 * digit;
    }
    // A sum of 46 gives 10 - 6 = 4; a sum of 50 gives 10, which the outer remainder turns into 0.
    return (10 - sum % 10) % 10;
}

ScaleLabelReading ScaleLabelReading::read(const QString &code, const ScaleLabelFormat &format)
{
    ScaleLabelReading reading;
    if (!format.enabled || !format.isValid() || code.size() != 13 || !allDigits(code) ||
        !code.startsWith(format.prefix))
        return reading;
    const QStringView digits(code);
    if (ean13CheckDigit(digits.first(12)) != digits[12].unicode() - '0') {
        reading.kind = Kind::WrongCheckDigit;
        return reading;
    }
    reading.kind = Kind::Label;
    reading.label.itemCode = digits.sliced(2, format.itemDigits).toString();
    reading.label.kind = format.value;
    // With five item digits the value starts at index 7: "00750" becomes 750.
    reading.label.value = digits.sliced(2 + format.itemDigits, format.valueDigits()).toLongLong();
    return reading;
}
