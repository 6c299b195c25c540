#pragma once

#include "core/datetime.h"
#include "order.h"

#include <QList>
#include <QString>

#include <optional>

/**
 * How the credit ledger and the party lists read money and entries: the
 * bubble of an entry, its date label, the balance line, the balance of a list
 * row, and the check of a typed amount.
 */
namespace ledger {

/** The largest amount one entry may carry (the server refuses more). */
inline constexpr double maxAmount = 1'000'000'000;

/** What an entry's bubble shows. */
struct Bubble
{
    /** " ₹ " and the amount as it arrived (no fixed decimals). */
    QString amountText;
    /** A payment received ("Settle" first): left and green; else right and red. */
    bool received = false;
};

/**
 * The amount is the first "Credit" payment's "amount", else the entry's
 * "total"; an entry whose first payment is "Settle" was received.
 */
[[nodiscard]] Bubble bubbleFor(const Order &entry);

/** Only a pure credit or payment entry (no order lines) can be changed from the ledger. */
[[nodiscard]] bool isPureCreditEntry(const Order &entry);

/** "5.3.2024 | 3:05 PM", in local time. */
[[nodiscard]] QString dateLabel(const tavlo::DateTime &createdAt);

/** The entries ordered newest first (the ledger draws the first one lowest). */
[[nodiscard]] QList<Order> newestFirst(QList<Order> entries);

/** The line under the ledger: the balance rounded to paise. */
struct BalanceLine
{
    /** "Balance Due" or "Balance Advance". */
    QString label;
    /** "₹ 350.90" when due; "0.50" (the advance, positive) when in advance. */
    QString amountText;
    /** The party has paid in advance (green); else money is due (red). */
    bool advance = false;
    /** The balance rounded to two decimals; above 0 when money is due. */
    double rounded = 0;
};

[[nodiscard]] BalanceLine balanceLine(double balance);

/** A list row's balance: " ₹ " and the balance with two decimals (" ₹ -150.50"). */
[[nodiscard]] QString rowBalanceText(double balance);
/** A list row's balance is shown green when negative (an advance), red otherwise. */
[[nodiscard]] bool rowBalanceInAdvance(double balance);

/**
 * Reads an amount typed for an entry: a plain decimal above 0 with at most
 * two decimals and at most `maxAmount`. Nothing otherwise, with the reason
 * for the user in `error`.
 */
[[nodiscard]] std::optional<double> parseAmount(const QString &text, QString *error = nullptr);

} // namespace ledger
