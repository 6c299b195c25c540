/*
 * Builds the A4 invoice as a list of layout blocks and passes it on to be written as a PDF.
 * invoiceLayout first scans the order lines to decide which optional columns appear, then adds the
 * blocks from top to bottom, with the small helpers filling single cells. The block order is the
 * print order. generatePdf runs this step first and publishes only if it succeeds, so a failed
 * layout leaves an earlier invoice file untouched.
 */
#include "invoicedocument.h"

#include "documenttexts.h"
#include "models/fieldreader.h"

namespace tavlo::documents {

namespace {

// Page sizes are in points, 72 to the inch: 210 mm / 25.4 × 72 is 595.28.
constexpr qreal kA4Width = 595.28;
constexpr qreal kA4Height = 841.89;
constexpr qreal kA4Margin = 2 * 10 * kPointsPerMm; // 2 cm
const QColor kGrey(0x80, 0x80, 0x80);

const TextStyle kBody{10, false};
const TextStyle kBold{10, true};

/** A total as printed: two decimals, "0.0" when there is none. */
QString totalText(const QString &text)
{
    // "12.5" prints as "12.50", while a text that is not a number is printed unchanged.
    if (isBlankText(text))
        return QStringLiteral("0.0");
    double value = 0;
    return parseNumber(text, value) ? fixed2(value) : text;
}

// Prefers the amount charged and falls back to subtotal plus GST: with no grand total, "100" and
// "18" give "118.00". Without a readable subtotal either, it gives "0.0".
QString netTotalText(const InvoiceInput &input)
{
    double value = 0;
    if (!isBlankText(input.grandTotalText) && parseNumber(input.grandTotalText, value))
        return fixed2(value);
    double sub = 0;
    double gst = 0;
    if (isBlankText(input.subTotalText) || !parseNumber(input.subTotalText, sub))
        return QStringLiteral("0.0");
    if (!isBlankText(input.gstTotalText))
        (void)parseNumber(input.gstTotalText, gst);
    return fixed2(sub + gst);
}

QString textOrEmpty(const std::optional<QString> &text)
{
    return text && !isNullText(*text) ? *text : QString();
}

TextLine line(const QString &text, TextStyle style = kBody, qreal spaceBefore = 0)
{
    return TextLine{{Span{text, style}}, spaceBefore};
}

// The labels are printed even when their value is missing, so the block keeps its shape. Only the
// GSTIN line depends on `withGst`, in step with the GST columns of the item table.
Cell sellerBlock(const InvoiceInput &input, bool withGst)
{
    const User &account = input.account;
    Cell block;
    block.lines.push_back(line(QStringLiteral("From: ")));
    block.lines.push_back(line(input.businessName, TextStyle{12, true}, 10));
    if (withGst)
        block.lines.push_back(line(QStringLiteral("GSTIN: ") +
                                   (isNullText(account.GstIN) ? QString() : account.GstIN)));
    for (const QString &row : addressRows(account.address))
        block.lines.push_back(line(row));
    block.lines.push_back(line(QStringLiteral("Email: ") + textOrEmpty(account.email)));
    block.lines.push_back(
        line(QStringLiteral("Phone: ") +
             (account.phoneNumber ? QString::number(*account.phoneNumber) : QString())));
    block.lines.push_back(line(QStringLiteral("DL Number: ") +
                               (isNullText(account.dlNum) ? QString() : account.dlNum)));
    return block;
}

// Missing entries are left out here, unlike in sellerBlock. The heading is added together with the
// first entry that has a value, so a buyer without any details gives an empty cell and no lone
// "Billed to".
Cell buyerBlock(const InvoiceInput &input)
{
    const Order &order = *input.order;
    const std::pair<QString, std::optional<QString>> entries[] = {
        {QStringLiteral("Name: "), order.reciverName},
        {QStringLiteral("Business Name: "), order.businessName},
        {QStringLiteral("Business Add.: "), order.businessAddress},
        {QStringLiteral("GSTIN: "), order.gst},
        {QStringLiteral("DL Number: "), input.dlText},
    };
    Cell block;
    for (const auto &[label, value] : entries) {
        if (!value || value->isEmpty())
            continue;
        TextLine entry{{Span{label, kBold}, Span{*value, kBody}}, 0};
        if (block.lines.empty()) {
            block.lines.push_back(line(QStringLiteral("Billed to:                        ")));
            entry.spaceBefore = 10;
        }
        block.lines.push_back(std::move(entry));
    }
    return block;
}

// One entry yields both the table column and its header cell, so the title and the width stay
// together.
struct ItemColumn
{
    const char *title;
    qreal width;
    /** Names wrap inside their cell; figures keep their width. */
    bool wrap = false;
};

} // namespace

// Builds the blocks from top to bottom and returns nothing, with the reason in `error`, when there
// is no order or a base price is unreadable. The four `with...` flags are fixed before any block
// is made, because the seller block, the item columns, the item rows and the totals all have to
// agree on them.
std::optional<Layout> invoiceLayout(const InvoiceInput &input, QString *error)
{
    if (!input.order) {
        setError(error, QStringLiteral("no order to print"));
        return std::nullopt;
    }
    const Order &order = *input.order;
    const OrderItemList &lines = order.orderItems;
    // A null line or a line without a product never makes a column appear.
    auto anyProduct = [&lines](auto &&test) {
        return std::any_of(lines.begin(), lines.end(),
                           [&test](const auto &l) { return l && l->product && test(*l->product); });
    };
    const bool withExpiry = anyProduct([](const Product &p) { return p.expiryDate.has_value(); });
    const bool withHsn = anyProduct(
        [](const Product &p) { return p.hsn && !p.hsn->isEmpty() && !isNullText(*p.hsn); });
    const bool withMrp = anyProduct([](const Product &p) { return p.mrp.has_value(); });
    // A single line with a GST rate turns on the GST columns for the whole table. The other
    // products then show "N/A" as their GST.
    const bool withGst = gstShown(lines);

    Layout layout;
    layout.pageWidth = kA4Width;
    layout.pageHeight = kA4Height;
    layout.margin = kA4Margin;
    auto &blocks = layout.blocks;

    Table top;
    top.columns = {Column{}, Column{0, 0, false, false, Qt::AlignRight}};
    top.placement = Placement::SpaceBetween;
    top.rows.push_back({cell(input.numberText, TextStyle{11}),
                        cell(QStringLiteral("Date: ") +
                                 invoiceDateText(input.createdText, input.converting, input.today),
                             TextStyle{11})});
    blocks.emplace_back(std::move(top));
    blocks.emplace_back(Rule{1, kGrey, 4, 10});

    Table parties;
    // Half of the width inside the margins, less 10 on each side, which leaves 20 points between
    // the two blocks: (595.28 - 113.39) / 2 - 10 is about 230.9.
    const qreal half = (kA4Width - 2 * kA4Margin) / 2 - 10;
    parties.columns = {Column{0, half, false, true}, Column{0, half, false, true}};
    parties.placement = Placement::SpaceBetween;
    parties.rows.push_back({sellerBlock(input, withGst), buyerBlock(input)});
    blocks.emplace_back(std::move(parties));
    blocks.emplace_back(Space{10});

    // With every optional column present the widths add up to 405, and the seven gaps of 6 bring
    // that to 447 of the 481.9 points available. A new or wider column has to fit in the remaining
    // 35 or so.
    std::vector<ItemColumn> columns = {{"Name", 50, true}, {"Qty", 30}};
    if (withExpiry)
        columns.push_back({"Expiry", 55});
    if (withHsn)
        columns.push_back({"HSN", 50});
    if (withMrp)
        columns.push_back({"MRP", 50});
    if (withGst) {
        columns.push_back({"Rate/Unit", 70});
        columns.push_back({"GST/Unit", 50});
    }
    columns.push_back({"Amount", 50});

    Table items;
    items.placement = Placement::SpaceBetween;
    items.columnGap = 6;
    items.headerRule = Rule{1, kGrey, 2, 2};
    items.rowRule = Rule{0.5, Qt::black, 2, 2};
    std::vector<Cell> header;
    for (const ItemColumn &column : columns) {
        items.columns.push_back(Column{column.width, 0, false, column.wrap});
        header.push_back(cell(QString::fromLatin1(column.title), kBold));
    }
    items.header.push_back(std::move(header));

    // Each row must push its cells under the same conditions and in the same order as `columns`
    // was filled, otherwise the figures end up under the wrong titles.
    for (const auto &itemLine : lines) {
        if (!itemLine)
            continue;
        // May be null. Such a line still gets its row, with its quantity, a blank name and a zero
        // amount, so every access below checks the pointer. The order keeps ownership.
        const Product *product = itemLine->product.get();
        std::vector<Cell> row;
        row.push_back(cell(nameCellText(product && product->name ? *product->name : QString())));
        row.push_back(cell(shortForm(itemLine->quantity)));
        if (withExpiry)
            row.push_back(cell(product && product->expiryDate
                                   ? product->expiryDate->toString(QStringLiteral("d/M/yyyy"))
                                   : QString()));
        if (withHsn)
            row.push_back(cell(product && product->hsn && !isNullText(*product->hsn) ? *product->hsn
                                                                                     : QString()));
        if (withMrp)
            row.push_back(cell(product && product->mrp ? shortForm(*product->mrp) : QString()));
        if (withGst) {
            double rate = 0;
            if (product) {
                const auto unit = unitRate(input.kind, *product);
                // An unreadable base price abandons the whole invoice rather than printing a wrong
                // rate. It is looked at only when the GST columns are shown.
                if (!unit) {
                    setError(error, QStringLiteral("the base price of \"%1\" is not a number")
                                        .arg(product->name.value_or(QString())));
                    return std::nullopt;
                }
                rate = *unit;
            }
            row.push_back(cell(shortForm(rate)));
            row.push_back(cell(product ? unitGstText(input.kind, *product) : QString()));
        }
        // The amount uses the full unit price, whereas Rate/Unit shows the base price, so it need
        // not equal quantity times the printed rate.
        row.push_back(cell(shortForm(lineAmount(input.kind, *itemLine))));
        items.rows.push_back(std::move(row));
    }
    blocks.emplace_back(std::move(items));
    blocks.emplace_back(Space{20});

    Table totals;
    totals.columns = {Column{0, 0, false, false, Qt::AlignRight}, Column{50}};
    totals.placement = Placement::End;
    totals.rows.push_back(
        {cell(QStringLiteral("Sub Total:       "), kBold), cell(totalText(input.subTotalText))});
    // The GST total is printed as it was handed over, without the two-decimal formatting of the
    // other totals.
    if (withGst)
        totals.rows.push_back(
            {cell(QStringLiteral("GST Total:       "), kBold),
             cell(isBlankText(input.gstTotalText) ? QStringLiteral("0.0") : input.gstTotalText)});
    totals.rows.push_back(
        {cell(QStringLiteral("Net Total:       "), kBold), cell(netTotalText(input))});
    blocks.emplace_back(std::move(totals));
    if (input.payment) {
        for (Block &block :
             paymentBlocks(*input.payment, 30 * kPointsPerMm, TextStyle{9}, Qt::AlignRight))
            blocks.push_back(std::move(block));
    }

    blocks.emplace_back(Space{10});
    blocks.emplace_back(Rule{1, kGrey, 0, 0});
    blocks.emplace_back(Space{20});
    blocks.emplace_back(
        paragraph(QStringLiteral("Thank you for your business"), TextStyle{12}, Qt::AlignHCenter));
    return layout;
}

// Both arguments are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<DocumentResult> generatePdf(DocumentOutput output, InvoiceInput input)
{
    DocumentResult failed;
    auto layout = invoiceLayout(input, &failed.error);
    // `failed` still has ok = false and an empty path here. Only its error has been filled in, by
    // invoiceLayout.
    if (!layout)
        co_return failed;
    co_return co_await publishPdf(std::move(output), std::move(*layout),
                                  QString::fromLatin1(kInvoiceFileName));
}

} // namespace tavlo::documents
