#pragma once

#include "core/datetime.h"
#include "core/textforms.h"
#include "order.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

/**
 * One row of an order report (sales, purchases, estimates, returns) as the
 * report table and its spreadsheet show it: every value a display text. A
 * blank row (between orders) has every text empty and no order.
 *
 * Lines of one order share its texts (date, party, ...) and the order itself,
 * which carries the payments: a report of 100 000 lines keeps each text once
 * per order.
 */
struct ReportLine
{
    QString date;
    QString time;
    QString party;
    QString invoiceNo;
    QString estimateNo;
    QString product;
    QString hsn;
    QString rate;
    QString discount;
    QString taxableValue;
    QString gstRate;
    QString cgst;
    QString sgst;
    QString igst;
    QString unitPrice;
    QString lineTotal;
    /** The order of the line (for its payments); none for a blank row. */
    std::shared_ptr<const Order> order;

    /** The order's "modeOfPayment" entries; empty for a blank row. */
    [[nodiscard]] const std::vector<tavlo::Json> &payments() const;
    /** "Cash : 200, UPI : 150": each payment's mode ("N/A" when absent), " : ", its amount as received. */
    [[nodiscard]] QString paymentText() const;
    /** "Cash: 200": each payment's mode, ": ", its amount as received (purchase files). */
    [[nodiscard]] QString purchasePaymentText() const;
    /** True when one of the payments has exactly this "mode". */
    [[nodiscard]] bool paidBy(const QString &mode) const;
};

/** Whose prices and taxes a report's lines show. */
enum class ReportSide {
    selling, ///< sales and estimates: the line's saved sale prices and taxes
    buying,  ///< purchases and sales returns: the line's price, the product's purchase taxes
};

/** An order report's lines, prepared once when its table opens. */
struct PreparedReport
{
    /** Blank rows and item lines, in the order received (no totals row). */
    std::vector<ReportLine> lines;
    /** "taxFile" of the last prepared line's shop; "notdone" when it has none. */
    QString taxFiling = QStringLiteral("notdone");
};

namespace reportlines {

/** Reports of at least this many orders are prepared in parts on several threads. */
inline qsizetype preparedInParallelFrom = 4000;

/**
 * Prepares the lines of `orders`, in the order received: each line of each
 * order, with a blank row before a line whose order time ("hh:mm AP", local
 * time) differs from that of the line before (always before the first).
 */
[[nodiscard]] PreparedReport prepare(const QList<std::shared_ptr<Order>> &orders, ReportSide side);

/** The line of `item` in `order`, with the order's texts in `shared` (date, party, ...). */
[[nodiscard]] ReportLine lineOf(const ReportLine &shared, const OrderItemInput &item,
                                ReportSide side);

/** The texts every line of `order` shares: date, time, party, numbers and the order. */
[[nodiscard]] ReportLine orderTexts(const std::shared_ptr<const Order> &order);

/** A report date in local time: "05 Mar, 2024"; "" for an invalid time. */
[[nodiscard]] QString dateText(const tavlo::DateTime &time);
/** A report time in local time: "03:05 PM"; "" for an invalid time. */
[[nodiscard]] QString timeText(const tavlo::DateTime &time);

/** Money texts: two decimals, also for a sum (no 0.30000000000000004). */
[[nodiscard]] QString money(double value);

/**
 * Sums money texts exactly in paise: each text read as a number and rounded
 * to paise; empty, "N/A", "null" and other non-numbers are skipped.
 */
class MoneySum
{
public:
    void add(const QString &text);
    void addValue(double value);
    [[nodiscard]] QString text() const;
    [[nodiscard]] qint64 paise() const { return m_paise; }

private:
    qint64 m_paise = 0;
};

} // namespace reportlines
