/*
 * Turns a report's records into a table of display texts, for the screen or for a file. Orders go
 * through `reportlines::prepare` into `ofLines`, which also sums the unfiltered totals once;
 * expenses and products are kept as they come. `grid` then picks the layout for the kind and fills
 * a list of row indexes, where a number from 0 up points into the shared order lines and a
 * negative one to a row written out in the grid itself. `cell` resolves that index only when a
 * text is asked for, so a new filter on an order report needs a new index list while the lines
 * stay as they are.
 */
#include "reportrows.h"

#include "models/routeargs.h"

#include <string>
#include <unordered_set>
#include <utility>

using Field = ReportGrid::Field;
using reportlines::money;
using reportlines::MoneySum;

namespace {

struct Column
{
    // Points to a string literal, so it needs no owner; `ordersGrid` reads it as Latin-1.
    const char *title;
    Field field;
};

using Columns = std::vector<Column>;

/** The item columns every order layout ends with, from "Product" on. */
Columns itemColumns(ReportTarget target)
{
    Columns columns = {{"Product", Field::product},
                       {"Hsn", Field::hsn},
                       {"Rate", Field::rate},
                       {"Discount", Field::discount},
                       {"Taxable value", Field::taxableValue},
                       {"GST Rate", Field::gstRate},
                       {"CGST", Field::cgst},
                       {"SGST", Field::sgst},
                       {"GST", Field::igst}};
    // Among the full layouts only the file has a `unitPrice` column. `totalsRow` looks for that
    // column to place its "Total" label, so the full screen layouts show their totals without one.
    if (target == ReportTarget::file)
        columns.push_back({"Amount", Field::unitPrice});
    columns.push_back({"Total", Field::lineTotal});
    return columns;
}

// Every layout returned for an order kind contains `lineTotal`, and every one but the quarterly
// contains the tax columns. `ordersGrid` writes its totals into those columns without checking
// that they exist, so a layout that drops one must change that code too.
Columns columnsOf(ReportType kind, bool quarterly, ReportTarget target)
{
    const bool file = target == ReportTarget::file;
    Columns columns = {{"Date", Field::date}, {"Time", Field::time}};
    const auto add = [&columns](Columns more) {
        columns.insert(columns.end(), more.begin(), more.end());
    };
    switch (kind) {
    case ReportType::sale:
        // The quarterly layout is complete in itself and returns before the item columns are
        // added: seven columns on the screen, eight in a file, where the invoice number comes in
        // after the time.
        if (quarterly) {
            if (file)
                add({{"invoice No", Field::invoiceNo}});
            add({{"Party", Field::party},
                 {"M.O.P.", Field::payment},
                 {"Product", Field::product},
                 {"MRP/Unit", Field::unitPrice},
                 {"Total", Field::lineTotal}});
            return columns;
        }
        add({{file ? "invoice No" : "Invoice No", Field::invoiceNo},
             {"Party", Field::party},
             {file ? "M.O.P." : "Mode of Payment", Field::payment}});
        break;
    case ReportType::purchase:
        add({{"Party", Field::party},
             {file ? "M.O.P." : "Mode of Payment",
              file ? Field::purchasePayment : Field::payment}});
        break;
    case ReportType::saleReturn:
        add({{"Invoice No", Field::invoiceNo}, {"Party", Field::party}});
        break;
    case ReportType::estimate:
        add({{"Estimate No", Field::estimateNo}});
        break;
    case ReportType::expense:
    case ReportType::stock:
        // Expense and stock grids set their own titles and hold only written rows, so they have no
        // fields to map.
        return {};
    }
    add(itemColumns(target));
    return columns;
}

ReportSide sideOf(ReportType kind)
{
    return kind == ReportType::purchase || kind == ReportType::saleReturn ? ReportSide::buying
                                                                          : ReportSide::selling;
}

// Most texts were prepared with the line and are just handed out; the two payment texts come from
// a call on the line each time a cell is read.
QString fieldOf(const ReportLine &line, Field field)
{
    switch (field) {
    case Field::date:
        return line.date;
    case Field::time:
        return line.time;
    case Field::invoiceNo:
        return line.invoiceNo;
    case Field::estimateNo:
        return line.estimateNo;
    case Field::party:
        return line.party;
    case Field::payment:
        return line.paymentText();
    case Field::purchasePayment:
        return line.purchasePaymentText();
    case Field::product:
        return line.product;
    case Field::hsn:
        return line.hsn;
    case Field::rate:
        return line.rate;
    case Field::discount:
        return line.discount;
    case Field::taxableValue:
        return line.taxableValue;
    case Field::gstRate:
        return line.gstRate;
    case Field::cgst:
        return line.cgst;
    case Field::sgst:
        return line.sgst;
    case Field::igst:
        return line.igst;
    case Field::unitPrice:
        return line.unitPrice;
    case Field::lineTotal:
        return line.lineTotal;
    }
    return {};
}

/** "Cash: 300.00, UPI: 200.00, Bank: 0.00, Credit: 0.00"; each payment counted once by its "_id". */
QString paymentSummary(const ReportLineList &lines)
{
    MoneySum cash, upi, bank, credit;
    // Ids already summed, over the whole report: a payment that turns up under a second order adds
    // nothing there.
    std::unordered_set<std::string> counted;
    const ReportPayments *lastOrder = nullptr;
    for (const ReportLine &line : lines) {
        // Lines of one order stand together and repeat its payments.
        if (line.isBlank() || line.payments.get() == lastOrder)
            continue;
        // Comparing the address of the payments is enough to recognise the next line of the same
        // order, so an order of three lines has its payments walked once, not three times.
        lastOrder = line.payments.get();
        for (const ReportPayment &payment : *line.payments) {
            // `complete` is tested before the id is read, and an incomplete payment leaves no id
            // behind. The id is recorded before the amount and mode are looked at, so a payment
            // skipped below still counts as seen.
            if (!payment.complete || !counted.insert(*payment.id).second)
                continue;
            // Only a number is an amount, and only a text one of the modes.
            if (!payment.amountValue || !payment.modeIsText)
                continue;
            const double amount = *payment.amountValue;
            if (payment.mode == QLatin1String("Cash"))
                cash.addValue(amount);
            else if (payment.mode == QLatin1String("UPI"))
                upi.addValue(amount);
            else if (payment.mode == QLatin1String("Bank Transfer"))
                bank.addValue(amount);
            else if (payment.mode == QLatin1String("Credit"))
                credit.addValue(amount);
        }
    }
    return QStringLiteral("Cash: %1, UPI: %2, Bank: %3, Credit: %4")
        .arg(cash.text(), upi.text(), bank.text(), credit.text());
}

} // namespace

QString ReportGrid::cell(int row, int column) const
{
    // A position outside the grid gives an empty text instead of reading past the vectors.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const qint32 index = m_rows[static_cast<std::size_t>(row)];
    if (index < 0) {
        // Undoes the coding of `addWritten`: -1 is written row 0, -2 is written row 1. A written
        // row may be shorter than the titles; its missing cells read as empty.
        const QStringList &cells = m_written[static_cast<std::size_t>(-index - 1)];
        return column < cells.size() ? cells[column] : QString();
    }
    return fieldOf((*m_lines)[static_cast<std::size_t>(index)],
                   m_fields[static_cast<std::size_t>(column)]);
}

QStringList ReportGrid::row(int row) const
{
    QStringList cells;
    cells.reserve(columnCount());
    for (int column = 0; column < columnCount(); ++column)
        cells.append(cell(row, column));
    return cells;
}

qint32 ReportGrid::addWritten(QStringList cells)
{
    m_written.push_back(std::move(cells));
    return -static_cast<qint32>(m_written.size());
}

ReportRows ReportRows::fromArgument(const tableArg &argument)
{
    // The kind decides which of the argument's lists is read; a list that is not set counts as
    // empty and gives a report without records.
    const auto kind = reporttype::fromName(argument.reportKind).value_or(ReportType::stock);
    switch (kind) {
    case ReportType::expense:
        return ofExpenses(argument.expenses.value_or(QList<Expense>()));
    case ReportType::stock:
        return ofProducts(argument.products.value_or(ProductList()));
    default:
        return ofOrders(kind, argument.orders.value_or(QList<std::shared_ptr<Order>>()));
    }
}

ReportRows ReportRows::ofOrders(ReportType kind, const QList<std::shared_ptr<Order>> &orders)
{
    return ofLines(kind, reportlines::prepare(orders, sideOf(kind)));
}

ReportRows ReportRows::ofLines(ReportType kind, PreparedReport prepared)
{
    ReportRows rows;
    rows.m_kind = kind;
    // From here on the lines are constant and shared: grids hold the same pointer, which keeps the
    // lines alive even when the `ReportRows` they came from is gone.
    rows.m_lines = std::make_shared<const ReportLineList>(std::move(prepared.lines));
    rows.m_taxFiling = prepared.taxFiling;
    MoneySum taxable, cgst, sgst, igst, total;
    // The sums are taken over the display texts of the lines, the same texts the cells show, and
    // over all lines regardless of any filter.
    for (const ReportLine &line : *rows.m_lines) {
        taxable.add(line.taxableValue);
        cgst.add(line.cgst);
        sgst.add(line.sgst);
        igst.add(line.igst);
        total.add(line.lineTotal);
    }
    // The values are matched to the members of `Totals` by position, so the order here must follow
    // the declaration there.
    rows.m_totals = {paymentSummary(*rows.m_lines),
                     taxable.text(),
                     cgst.text(),
                     sgst.text(),
                     igst.text(),
                     total.text()};
    return rows;
}

ReportRows ReportRows::ofExpenses(QList<Expense> expenses)
{
    ReportRows rows;
    rows.m_kind = ReportType::expense;
    rows.m_expenses = std::move(expenses);
    return rows;
}

ReportRows ReportRows::ofProducts(ProductList products)
{
    ReportRows rows;
    rows.m_kind = ReportType::stock;
    rows.m_products = std::move(products);
    return rows;
}

bool ReportRows::quarterly() const
{
    // The filing text matters for sales alone; a purchase report with "quarterly" still gets its
    // full layout.
    return m_kind == ReportType::sale && m_taxFiling == QLatin1String("quarterly");
}

QString ReportRows::title(ReportType kind)
{
    switch (kind) {
    case ReportType::sale:
        return QStringLiteral("Sale Report");
    case ReportType::purchase:
        return QStringLiteral("Purchase Report");
    case ReportType::expense:
        return QStringLiteral("Expense Report");
    case ReportType::estimate:
        return QStringLiteral("Estimate Report");
    case ReportType::saleReturn:
        return QStringLiteral("Sale Return Report");
    case ReportType::stock:
        break;
    }
    return QStringLiteral("Stock Report");
}

ReportGrid ReportRows::grid(const ReportFilters &filters, ReportTarget target) const
{
    ReportGrid grid;
    // Set for every kind, though only order grids have rows that point into the lines.
    grid.m_lines = m_lines;
    switch (m_kind) {
    case ReportType::expense:
        expensesGrid(grid, target);
        break;
    case ReportType::stock:
        productsGrid(grid, target);
        break;
    default:
        ordersGrid(grid, filters, target);
        break;
    }
    return grid;
}

void ReportRows::ordersGrid(ReportGrid &grid, const ReportFilters &filters,
                            ReportTarget target) const
{
    const bool quarterlyLayout = quarterly();
    // Titles and fields grow together, so one column number serves both. This has to come first:
    // `columnOf` searches the fields and `totalsRow` sizes its cells by the titles.
    for (const Column &column : columnsOf(m_kind, quarterlyLayout, target)) {
        grid.titles.append(QString::fromLatin1(column.title));
        grid.m_fields.push_back(column.field);
    }
    const ReportLineList &lines = *m_lines;
    // Gives -1 when the layout lacks the field. Callers test for that where the column is
    // optional, as `payment` is: estimates and sale returns have none.
    const auto columnOf = [&grid](Field field) {
        for (std::size_t i = 0; i < grid.m_fields.size(); ++i) {
            if (grid.m_fields[i] == field)
                return static_cast<qsizetype>(i);
        }
        return qsizetype(-1);
    };
    const auto totalsRow = [&](QString total) {
        QStringList cells(grid.columnCount());
        if (const auto at = columnOf(Field::unitPrice); at >= 0)
            cells[at] = QStringLiteral("Total");
        cells[columnOf(Field::lineTotal)] = std::move(total);
        return cells;
    };

    // The quarterly layout filters by party only; other layouts by party or by
    // payment mode (one filter at a time: a party filter matches the party alone).
    const bool filtered = quarterlyLayout ? !filters.party.isEmpty() : filters.any();
    // The party must match exactly, including case. If a party and a mode are both set, the mode
    // is ignored. With only a mode set, a quarterly report counts as unfiltered and takes the
    // branch below.
    const auto shown = [&](const ReportLine &line) {
        if (!filters.party.isEmpty())
            return line.party == filters.party;
        if (!filters.mode.isEmpty() && !quarterlyLayout)
            return line.paidBy(filters.mode);
        return true;
    };

    grid.m_rows.reserve(lines.size() + 1);
    if (!filtered) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            grid.m_rows.push_back(static_cast<qint32>(i));
        // With no filter the total made in `ofLines` is reused, so the lines are not summed again.
        QStringList cells = totalsRow(m_totals.total);
        if (target == ReportTarget::screen && !quarterlyLayout) {
            // The payment summary and the tax sums.
            if (const auto at = columnOf(Field::payment); at >= 0)
                cells[at] = m_totals.payments;
            cells[columnOf(Field::taxableValue)] = m_totals.taxableValue;
            cells[columnOf(Field::cgst)] = m_totals.cgst;
            cells[columnOf(Field::sgst)] = m_totals.sgst;
            cells[columnOf(Field::igst)] = m_totals.igst;
        }
        grid.m_rows.push_back(grid.addWritten(std::move(cells)));
        return;
    }

    MoneySum total;
    qint32 index = 0;
    for (const ReportLine &line : lines) {
        if (shown(line)) {
            grid.m_rows.push_back(index);
            total.add(line.lineTotal);
        }
        ++index;
    }
    // A filtered grid totals only the shown lines and leaves the tax and payment cells blank, on
    // the screen as well.
    grid.m_rows.push_back(grid.addWritten(totalsRow(total.text())));
}

void ReportRows::expensesGrid(ReportGrid &grid, ReportTarget target) const
{
    grid.titles = {QStringLiteral("Date"),   QStringLiteral("Time"),
                   QStringLiteral("Header"), QStringLiteral("Description"),
                   QStringLiteral("M.O.P"),  QStringLiteral("Amount")};
    MoneySum total;
    grid.m_rows.reserve(static_cast<std::size_t>(m_expenses.size()) + 1);
    for (const Expense &expense : m_expenses) {
        // Each expense is written out as texts, so these rows never consult `m_fields`, which
        // stays empty here. A missing payment mode shows as the word "null", other missing texts
        // as blanks.
        grid.m_rows.push_back(grid.addWritten(
            {reportlines::dateText(expense.date), reportlines::timeText(expense.date),
             expense.header.value_or(QString()), expense.description.value_or(QString()),
             expense.modeOfPayment.value_or(QStringLiteral("null")), money(expense.amount)}));
        total.addValue(expense.amount);
    }
    // Files get the records alone; unlike an order report, an expense or stock file has no totals
    // row.
    if (target == ReportTarget::screen)
        grid.m_rows.push_back(grid.addWritten({{}, {}, {}, {}, {}, total.text()}));
}

void ReportRows::productsGrid(ReportGrid &grid, ReportTarget target) const
{
    grid.titles = {QStringLiteral("Item Name"), QStringLiteral("Stock Quantity"),
                   QStringLiteral("Sales Value"), QStringLiteral("Purchase Value"),
                   QStringLiteral("profit margin")};
    const bool file = target == ReportTarget::file;
    double quantities = 0;
    MoneySum sales, purchases, margins;
    grid.m_rows.reserve(static_cast<std::size_t>(m_products.size()) + 1);
    for (const auto &product : m_products) {
        // Empty entries are skipped, so the space reserved above is an upper bound.
        if (!product)
            continue;
        // For a quantity of 2, a selling price of 50 and a purchase price of 30, the row shows a
        // sales value of 100, a purchase value of 60 and a margin of 40.
        const double q = product->quantity;
        const double salesValue = q * product->sellingPrice;
        const double purchaseValue = q * product->purchasePrice;
        // The margin of the shown values, so that the columns add up.
        const double margin = reportlines::money(salesValue).toDouble() -
                              reportlines::money(purchaseValue).toDouble();
        grid.m_rows.push_back(grid.addWritten(
            {product->name.value_or(QString()), file ? tavlo::shortForm(q) : money(q),
             money(salesValue), money(purchaseValue), money(margin)}));
        quantities += q;
        sales.addValue(salesValue);
        purchases.addValue(purchaseValue);
        margins.addValue(margin);
    }
    // The quantities are summed as plain doubles, so the sum is rounded to four places to hide
    // binary residue: 0.1 + 0.2 shows as 0.3.
    if (!file)
        grid.m_rows.push_back(
            grid.addWritten({{},
                             tavlo::shortForm(tavlo::roundToDecimalPlaces(quantities, 4)),
                             sales.text(),
                             purchases.text(),
                             margins.text()}));
}
