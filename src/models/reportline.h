#pragma once

#include "core/datetime.h"
#include "core/textforms.h"
#include "order.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/**
 * One payment of an order as a report shows it: "mode" and "amount" as
 * received, and "_id", by which the payment summary counts it once.
 */
struct ReportPayment
{
    /** The text form of "mode" ("null" when absent or null). */
    QString mode;
    /** "mode" is a JSON text: only such a mode matches a filter or a summary column. */
    bool modeIsText = false;
    /** The text form of "amount" as received; "" when absent. */
    QString amount;
    /** "amount" as a number (a number or a numeric text); none otherwise. */
    std::optional<double> amountValue;
    /** The text form of "_id" (UTF-8); none when absent. */
    std::optional<std::string> id;
    /** The entry is an object with "mode", "amount" and "_id" (one the summary counts). */
    bool complete = false;

    /** The payment of one "modeOfPayment" entry. */
    [[nodiscard]] static ReportPayment of(const tavlo::Json &entry);
};

using ReportPayments = std::vector<ReportPayment>;

/**
 * One row of an order report (sales, purchases, estimates, returns) as the
 * report table and its spreadsheet show it: every value a display text. A
 * blank row (between orders) has every text empty and no payments.
 *
 * Lines of one order share its texts (date, party, ...) and its payments, and
 * keep nothing else of the order: a report of 100 000 lines keeps each text
 * once per order, and no order records.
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
    /** The order's "modeOfPayment" entries, shared by its lines; none for a blank row. */
    std::shared_ptr<const ReportPayments> payments;

    /** A blank row (between orders): no order behind it. */
    [[nodiscard]] bool isBlank() const { return !payments; }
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

/**
 * A report's lines, kept in blocks: the parts of a year's report (150 000
 * rows) are put together without moving them into one list, which would
 * hold every line twice for a moment.
 */
class ReportLineList
{
public:
    ReportLineList() = default;
    explicit ReportLineList(std::vector<ReportLine> lines) { append(std::move(lines)); }

    /**
     * Adds `block` at the end. A block starts with a blank row; it is dropped
     * when the line before shows the same time, as when the lines had been
     * prepared in one go.
     */
    void appendJoined(std::vector<ReportLine> block);
    /** Adds `block` at the end as it is. */
    void append(std::vector<ReportLine> block);
    /** Adds every block of `other` with `appendJoined`. */
    void appendJoined(ReportLineList other);

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] const ReportLine &operator[](std::size_t index) const;
    [[nodiscard]] const ReportLine &back() const { return m_blocks.back().back(); }

    class const_iterator
    {
    public:
        using value_type = ReportLine;
        using difference_type = std::ptrdiff_t;
        const ReportLine &operator*() const { return (*m_blocks)[m_block][m_offset]; }
        const ReportLine *operator->() const { return &**this; }
        const_iterator &operator++()
        {
            if (++m_offset == (*m_blocks)[m_block].size()) {
                ++m_block;
                m_offset = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        friend class ReportLineList;
        const_iterator(const std::vector<std::vector<ReportLine>> *blocks, std::size_t block)
            : m_blocks(blocks), m_block(block)
        {}
        const std::vector<std::vector<ReportLine>> *m_blocks = nullptr;
        std::size_t m_block = 0;
        std::size_t m_offset = 0;
    };
    [[nodiscard]] const_iterator begin() const { return {&m_blocks, 0}; }
    [[nodiscard]] const_iterator end() const { return {&m_blocks, m_blocks.size()}; }

private:
    /** Never an empty block. */
    std::vector<std::vector<ReportLine>> m_blocks;
    /** Where each block starts. */
    std::vector<std::size_t> m_starts;
    std::size_t m_size = 0;
};

/** An order report's lines, prepared once when its table opens. */
struct PreparedReport
{
    /** Blank rows and item lines, in the order received (no totals row). */
    ReportLineList lines;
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

class LineTexts;

/**
 * Texts of lines made once and shared by the lines of several blocks (dates,
 * times, amounts, "2 x Tea"); it keeps the products it met. Used by one
 * thread at a time.
 */
class LineTextPool
{
public:
    LineTextPool();
    ~LineTextPool();
    Q_DISABLE_COPY_MOVE(LineTextPool)

private:
    friend std::vector<ReportLine>
    prepareBlock(const QList<std::shared_ptr<Order>> &, ReportSide, QString &, LineTextPool &,
                 const std::vector<std::shared_ptr<const ReportPayments>> &);
    std::unique_ptr<LineTexts> d;
};

/**
 * The lines of `orders` on this thread, as one block starting with its blank
 * row (what `prepare` does for each part), their texts from `pool`.
 * `taxFiling` is set from each order with lines and left alone when none has
 * any. `payments`, when not empty, holds each order's payments already read
 * (the orders' own "modeOfPayment" is then not read); a null entry: read them
 * from the order.
 */
[[nodiscard]] std::vector<ReportLine>
prepareBlock(const QList<std::shared_ptr<Order>> &orders, ReportSide side, QString &taxFiling,
             LineTextPool &pool,
             const std::vector<std::shared_ptr<const ReportPayments>> &payments = {});

/** The line of `item` in `order`, with the order's texts in `shared` (date, party, ...). */
[[nodiscard]] ReportLine lineOf(const ReportLine &shared, const OrderItemInput &item,
                                ReportSide side);

/** The texts every line of `order` shares: date, time, party, numbers and payments. */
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
