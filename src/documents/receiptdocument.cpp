/*
 * Turns an order and its ready-made total texts into a receipt for either roll width, then hands
 * it to publishPdf. receiptLayout() picks one of two size tables and appends the blocks from the
 * shop heading to the thanks, so both widths share one sequence. It formats quantities, unit
 * prices and dates itself but adds nothing up: the totals are printed as the caller worded them.
 */
#include "receiptdocument.h"

#include "documenttexts.h"

namespace tavlo::documents {

namespace {

// The same on both rolls, which leaves 70 mm of the 80 mm roll and 47 mm of the 57 mm roll for
// content.
constexpr qreal kRollMargin = 5 * kPointsPerMm;
const QColor kGrey(0x80, 0x80, 0x80);

/** The type sizes and spaces that differ between the two widths. */
struct ReceiptSizes
{
    qreal businessName;
    qreal address;
    qreal infoText;
    qreal infoTime;
    // Zero means that no space block is added at all.
    qreal spaceAfterInfo;
    qreal item;
    // Sets up the empty column between quantity and name, not a block of its own.
    qreal spaceAfterQuantity;
    qreal totals;
    qreal grandTotal;
    // Used twice, above and below the closing rule: 60 points in all on the wide roll, 20 on the
    // narrow one.
    qreal closingSpace;
    TextStyle thanks;
    /** The payment QR's side and the line under it. */
    qreal paymentCode;
    TextStyle paymentCaption;
};

// The values are matched to the fields by position. A new field in the middle of ReceiptSizes
// needs its value at the same place in both tables, or the later sizes shift.
const ReceiptSizes kSizes80{
    16, 10, 10, 10, 0, 10, 4, 11, 12, 30, TextStyle{12, false}, 32 * kPointsPerMm, TextStyle{10}};
const ReceiptSizes kSizes57{
    13, 9, 6, 7, 10, 9, 2, 9, 10, 10, TextStyle{9, true}, 28 * kPointsPerMm, TextStyle{8}};

Column rightAligned()
{
    return Column{0, 0, false, false, Qt::AlignRight};
}

/** A row of three cells, ends apart: nothing, the label, the figure. */
Table totalsTable(const std::vector<std::pair<QString, QString>> &rows, TextStyle style)
{
    Table table;
    table.columns = {Column{}, Column{}, rightAligned()};
    table.placement = Placement::SpaceBetween;
    for (const auto &[label, figure] : rows)
        table.rows.push_back({cell(QString(), style), cell(label, style), cell(figure, style)});
    return table;
}

} // namespace

qreal rollWidthPoints(RollWidth width)
{
    return (width == RollWidth::mm80 ? 80 : 57) * kPointsPerMm;
}

Layout receiptLayout(const ReceiptInput &input, RollWidth width)
{
    const ReceiptSizes &sizes = width == RollWidth::mm80 ? kSizes80 : kSizes57;
    const User &account = input.account;
    // Stands in for a missing order, so the code below needs no null test: such a receipt has no
    // item rows but still prints its totals. Both branches refer to an existing order, so none is
    // copied.
    static const Order noOrder;
    const Order &order = input.order ? *input.order : noOrder;
    // Decided from the order's lines, not from the GST text. It governs both the GSTIN row in the
    // heading and the GST row in the totals, so the two appear under the same condition.
    const bool withGst = gstShown(order.orderItems);

    Layout layout;
    layout.pageWidth = rollWidthPoints(width);
    layout.margin = kRollMargin;
    auto &blocks = layout.blocks;
    auto centred = [&blocks](const QString &text, TextStyle style) {
        blocks.emplace_back(paragraph(text, style, Qt::AlignHCenter));
    };

    centred(account.businessName.value_or(QString()), TextStyle{sizes.businessName, true});
    if (withGst && !isBlankText(account.GstIN))
        centred((QStringLiteral("GSTIN ") + account.GstIN).toUpper(), TextStyle{9});
    for (const QString &row : addressRows(account.address))
        centred(row, TextStyle{sizes.address});
    if (account.phoneNumber)
        centred(QString::number(*account.phoneNumber), TextStyle{sizes.address});
    blocks.emplace_back(Space{20});

    Table info;
    info.columns = {Column{}, Column{}, Column{40}, Column{}};
    info.placement = Placement::Center;
    info.columnGap = 3;
    const TextStyle infoText{sizes.infoText};
    // Without a number the label goes too, but both cells stay in the row, because the four
    // columns expect them.
    const QString label =
        input.invoiceNumberText.isEmpty() ? QString() : QStringLiteral("Invoice No:");
    info.rows.push_back({cell(label, infoText), cell(input.invoiceNumberText, infoText),
                         cell(QString(), infoText), cell(receiptDateText(input.moment), infoText)});
    // Three empty cells put the time in the fourth column, right under the date.
    info.rows.push_back({cell(QString(), infoText), cell(QString(), infoText),
                         cell(QString(), infoText),
                         cell(receiptTimeText(input.moment), TextStyle{sizes.infoTime})});
    blocks.emplace_back(std::move(info));
    if (sizes.spaceAfterInfo > 0)
        blocks.emplace_back(Space{sizes.spaceAfterInfo});

    Table items;
    items.columns = {Column{}, Column{sizes.spaceAfterQuantity}, Column{0, 80, false, true},
                     Column{30}, rightAligned()};
    items.placement = Placement::Center;
    const TextStyle itemText{sizes.item};
    for (const auto &line : order.orderItems) {
        // A null line gives no row, while a line without a product still prints its quantity, with
        // name and price left empty.
        if (!line)
            continue;
        const Product *product = line->product.get();
        // The last cell is the price of one unit, not multiplied: three pieces at 20 show 3 and
        // 20, and the 60 is seen only in the totals.
        items.rows.push_back(
            {cell(shortForm(line->quantity), itemText), cell(QString(), itemText),
             cell(product && product->name ? *product->name : QString(), itemText),
             cell(QString(), itemText),
             cell(product ? shortForm(unitPrice(input.kind, *product)) : QString(), itemText)});
    }
    blocks.emplace_back(std::move(items));
    blocks.emplace_back(Rule{1, Qt::black, 4, 4});

    std::vector<std::pair<QString, QString>> totals = {
        {QStringLiteral("Subtotal"), input.subTotalText}};
    // The GST row sits between subtotal and grand total, so it has to be added before the table is
    // made.
    if (withGst)
        totals.emplace_back(QStringLiteral("GST"), input.gstTotalText);
    blocks.emplace_back(totalsTable(totals, TextStyle{sizes.totals}));
    blocks.emplace_back(Rule{1, kGrey, 4, 4});
    blocks.emplace_back(totalsTable({{QStringLiteral("Grand Total"), input.grandTotalText}},
                                    TextStyle{sizes.grandTotal, true}));
    if (input.payment) {
        // The payment blocks come after the grand total and before the closing rule, with the
        // code's side and caption style taken from the chosen width.
        for (Block &block : paymentBlocks(*input.payment, sizes.paymentCode, sizes.paymentCaption,
                                          Qt::AlignHCenter))
            blocks.push_back(std::move(block));
    }

    blocks.emplace_back(Space{sizes.closingSpace});
    blocks.emplace_back(Rule{1, Qt::black, 0, 0});
    blocks.emplace_back(Space{sizes.closingSpace});
    centred(QStringLiteral("Thank You and see you again."), sizes.thanks);
    return layout;
}

// The layout is finished before this returns; only the publishing is left to the task.
QCoro::Task<DocumentResult> PdfUI::generate80mmPdf(ReceiptInput input) const
{
    return publishPdf(m_output, receiptLayout(input, RollWidth::mm80),
                      QString::fromLatin1(kInvoiceFileName));
}

QCoro::Task<DocumentResult> PdfUI::generate57mmPdf(ReceiptInput input) const
{
    return publishPdf(m_output, receiptLayout(input, RollWidth::mm57),
                      QString::fromLatin1(kInvoiceFileName));
}

} // namespace tavlo::documents
