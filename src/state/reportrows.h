#pragma once

#include "models/expense.h"
#include "models/product.h"
#include "models/reportline.h"
#include "models/reporttype.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class tableArg;

/** The table's filters; "" is no filter. At most one is set at a time. */
struct ReportFilters
{
    QString party;
    QString mode;

    [[nodiscard]] bool any() const { return !party.isEmpty() || !mode.isEmpty(); }
};

/** Where a grid goes: the screen, or a spreadsheet file (its own columns and totals). */
enum class ReportTarget { screen, file };

/**
 * One report laid out as titles and rows of display texts, for the screen or a
 * file. A grid is a cheap value: rows of order lines refer to the prepared
 * lines (shared, never changed), only totals and the rows of expenses and
 * stock are written out. Copies may be read on another thread.
 */
class ReportGrid
{
public:
    /** What a column shows of an order line. */
    enum class Field : quint8 {
        date,
        time,
        invoiceNo,
        estimateNo,
        party,
        payment,         ///< "Cash : 200, UPI : 150"
        purchasePayment, ///< "Cash: 200"
        product,
        hsn,
        rate,
        discount,
        taxableValue,
        gstRate,
        cgst,
        sgst,
        igst,
        unitPrice,
        lineTotal,
    };

    QStringList titles;

    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int columnCount() const { return static_cast<int>(titles.size()); }
    [[nodiscard]] QString cell(int row, int column) const;
    [[nodiscard]] QStringList row(int row) const;

private:
    friend class ReportRows;

    /** A row written out in full; its index is stored as -(index + 1). */
    qint32 addWritten(QStringList cells);

    std::shared_ptr<const ReportLineList> m_lines;
    std::vector<Field> m_fields;
    /** Index into the lines, or a written row. */
    std::vector<qint32> m_rows;
    std::vector<QStringList> m_written;
};

/**
 * A report's content as the report table keeps it while open: the prepared
 * order lines (or the expenses, or the products) and the kind. Prepared once;
 * the screen and the files are grids made from it for the filters in force.
 */
class ReportRows
{
public:
    ReportRows() = default;
    /** Prepares the rows of a table page's argument; an unknown kind gives an empty stock report. */
    [[nodiscard]] static ReportRows fromArgument(const tableArg &argument);
    [[nodiscard]] static ReportRows ofOrders(ReportType kind,
                                             const QList<std::shared_ptr<Order>> &orders);
    /** The rows of lines prepared already (read straight from an answer). */
    [[nodiscard]] static ReportRows ofLines(ReportType kind, PreparedReport prepared);
    [[nodiscard]] static ReportRows ofExpenses(QList<Expense> expenses);
    [[nodiscard]] static ReportRows ofProducts(ProductList products);

    [[nodiscard]] ReportType kind() const { return m_kind; }
    [[nodiscard]] const ReportLineList &lines() const { return *m_lines; }
    [[nodiscard]] const QString &taxFiling() const { return m_taxFiling; }
    /** Sales of a shop filing its taxes quarterly: seven columns, party filter only. */
    [[nodiscard]] bool quarterly() const;

    /** The rows shown (`screen`) or written (`file`) under `filters`. */
    [[nodiscard]] ReportGrid grid(const ReportFilters &filters, ReportTarget target) const;

    /** "Sale Report", "Purchase Report", ... ("Stock Report" for stock). */
    [[nodiscard]] static QString title(ReportType kind);

private:
    void ordersGrid(ReportGrid &grid, const ReportFilters &filters, ReportTarget target) const;
    void expensesGrid(ReportGrid &grid, ReportTarget target) const;
    void productsGrid(ReportGrid &grid, ReportTarget target) const;

    /** The totals row of the whole report (no filter), made once with the lines. */
    struct Totals
    {
        QString payments;
        QString taxableValue;
        QString cgst;
        QString sgst;
        QString igst;
        QString total;
    };

    ReportType m_kind = ReportType::stock;
    Totals m_totals;
    std::shared_ptr<const ReportLineList> m_lines = std::make_shared<const ReportLineList>();
    QString m_taxFiling = QStringLiteral("notdone");
    QList<Expense> m_expenses;
    ProductList m_products;
};
