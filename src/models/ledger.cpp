/*
 * Turns ledger entries and balances into the texts and flags the ledger shows, and checks amounts
 * typed by the user. Balances are rounded to two decimals before their sign is judged, so that
 * label, colour and printed number agree. The functions keep no state between calls. Only the
 * typed amount can be refused, with a reason for the user.
 */
#include "ledger.h"

#include "core/textforms.h"
#include "fieldreader.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ledger {

namespace {

const QString kRupee = QStringLiteral("\u20B9");

// Gives an empty text when there is no payment or the first one carries no text under "mode", so
// comparisons with a mode name simply fail.
QString firstMode(const Order &entry)
{
    if (entry.modeOfPayment.empty())
        return {};
    const tavlo::Json &first = entry.modeOfPayment.front();
    if (!first.is_object() || !first.contains("mode") || !first["mode"].is_string())
        return {};
    return QString::fromStdString(first["mode"].get<std::string>());
}

/** Two decimals without a sign on zero: -0.004 reads 0.00, never -0.00. */
QString twoDecimals(double value)
{
    const double rounded = tavlo::fixed2Value(value);
    return tavlo::fixed2(rounded == 0 ? 0.0 : rounded);
}

} // namespace

Bubble bubbleFor(const Order &entry)
{
    Bubble bubble;
    QString amount = entry.total.value_or(QStringLiteral("null"));
    // Stops at the first credit payment. With a total of 500 and the payments Cash 300 and Credit
    // 200, the bubble shows 200.
    for (const tavlo::Json &payment : entry.modeOfPayment) {
        if (payment.is_object() && payment.value("mode", tavlo::Json()) == "Credit") {
            amount = tavlo::textFormOf(payment, "amount");
            break;
        }
    }
    bubble.amountText = QStringLiteral(" ") + kRupee + QStringLiteral(" ") + amount;
    // Looks at the first payment only, whichever payment supplied the amount.
    bubble.received = firstMode(entry) == QLatin1String("Settle");
    return bubble;
}

bool isPureCreditEntry(const Order &entry)
{
    return entry.orderItems.empty();
}

QString dateLabel(const tavlo::DateTime &createdAt)
{
    // The C locale's format: day.month.year without leading zeros, 12-hour time.
    return createdAt.toLocal().qDateTime().toString(QStringLiteral("d.M.yyyy | h:mm AP"));
}

QList<Order> newestFirst(QList<Order> entries)
{
    // The comparison has its sides swapped to sort downwards. The stable sort keeps entries with
    // equal times in the order they came.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Order &a, const Order &b) { return b.createdAt < a.createdAt; });
    return entries;
}

BalanceLine balanceLine(double balance)
{
    BalanceLine line;
    line.rounded = tavlo::fixed2Value(balance);
    if (line.rounded == 0)
        line.rounded = 0; // no negative zero
    // Decided on the rounded value: -0.004 becomes 0 and reads as due with 0.00, while -0.5 is an
    // advance shown as 0.50.
    line.advance = line.rounded < 0;
    if (line.advance) {
        line.label = QStringLiteral("Balance Advance");
        line.amountText = twoDecimals(-line.rounded);
    } else {
        line.label = QStringLiteral("Balance Due");
        line.amountText = kRupee + QStringLiteral(" ") + twoDecimals(line.rounded);
    }
    return line;
}

QString rowBalanceText(double balance)
{
    return QStringLiteral(" ") + kRupee + QStringLiteral(" ") + twoDecimals(balance);
}

// Rounds as the row's text does, so a balance printed as 0.00 is not coloured as an advance.
bool rowBalanceInAdvance(double balance)
{
    return tavlo::fixed2Value(balance) < 0;
}

std::optional<double> parseAmount(const QString &text, QString *error)
{
    // Both digit groups may be empty, so ".5" and "5." match, but so does a lone ".", which the
    // length test below rejects. Signs, exponents and thousands separators do not match.
    static const QRegularExpression plainDecimal(QStringLiteral("^([0-9]*)(?:\\.([0-9]*))?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        tavlo::setError(error, QStringLiteral("Enter an amount"));
        return std::nullopt;
    }
    const auto match = plainDecimal.match(trimmed);
    if (!match.hasMatch() || (match.capturedLength(1) == 0 && match.capturedLength(2) == 0)) {
        tavlo::setError(error, QStringLiteral("Enter an amount such as 250 or 99.50"));
        return std::nullopt;
    }
    if (match.capturedLength(2) > 2) {
        tavlo::setError(error, QStringLiteral("Use at most two decimals"));
        return std::nullopt;
    }
    const double value = trimmed.toDouble();
    // Catches "0" and "0.00", which pass the pattern.
    if (!(value > 0)) {
        tavlo::setError(error, QStringLiteral("Enter an amount above 0"));
        return std::nullopt;
    }
    // The limit itself is still accepted.
    if (value > maxAmount) {
        tavlo::setError(error, QStringLiteral("The amount is too large"));
        return std::nullopt;
    }
    return value;
}

} // namespace ledger
