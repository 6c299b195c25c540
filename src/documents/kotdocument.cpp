/*
 * Builds the kitchen ticket as a list of layout blocks and passes it to publishPdf. kotLayout()
 * appends the blocks in print order, heading first and ruled table last, and the roll's width
 * changes nothing but the page width. Both generate methods go through it and write under the same
 * file name, so a ticket takes the same name whichever roll it was made for.
 */
#include "kotdocument.h"

#include "documenttexts.h"

namespace tavlo::documents {

namespace {

/** The roll's 5 mm margin and the ticket's own 10-point inner margin. */
constexpr qreal kKotMargin = 5 * kPointsPerMm + 10;

} // namespace

Layout kotLayout(const KotInput &input, RollWidth width)
{
    const User &account = input.account;
    Layout layout;
    layout.pageWidth = rollWidthPoints(width);
    layout.margin = kKotMargin;
    auto &blocks = layout.blocks;
    auto centred = [&blocks](const QString &text, TextStyle style) {
        blocks.emplace_back(paragraph(text, style, Qt::AlignHCenter));
    };

    centred(QStringLiteral("KOT"), TextStyle{15, true});
    blocks.emplace_back(Space{20});
    centred(account.businessName.value_or(QString()), TextStyle{14, true});
    for (const QString &row : addressRows(account.address))
        centred(row, TextStyle{10});
    // Without a number the row is left out altogether, whereas a shop without a business name
    // still gets an empty heading paragraph.
    if (account.phoneNumber)
        centred(QString::number(*account.phoneNumber), TextStyle{10});
    blocks.emplace_back(Space{20});
    centred(kotDateText(input.moment), TextStyle{12, true});
    blocks.emplace_back(Space{20});
    centred(QStringLiteral("Table No: ") + input.tableNo, TextStyle{9});
    blocks.emplace_back(Space{10});
    centred(QStringLiteral("Order Summary"), TextStyle{12});
    blocks.emplace_back(Space{5});

    Table titles;
    titles.columns = {Column{}, Column{0, 0, false, false, Qt::AlignRight}};
    titles.placement = Placement::SpaceBetween;
    titles.rows.push_back({cell(input.itemTitle), cell(input.qtyTitle)});
    blocks.emplace_back(std::move(titles));
    blocks.emplace_back(Space{10});

    Table lines;
    lines.columns = {Column{0, 0, true, true}, Column{}};
    lines.gridLine = 0.5;
    lines.cellPadding = 1;
    for (const KotLine &line : input.lines)
        lines.rows.push_back(
            {cell(line.name, TextStyle{8}), cell(shortForm(line.qty), TextStyle{8})});
    // Counted before the table is moved into the blocks, since the row count of a moved-from table
    // cannot be relied on. Three lines or fewer get 30 points of space below; a fourth drops it.
    const bool shortTicket = lines.rows.size() <= 3;
    blocks.emplace_back(std::move(lines));
    if (shortTicket)
        blocks.emplace_back(Space{30});
    return layout;
}

// No coroutine of its own: the layout is built during the call, and the caller awaits the task
// that publishPdf returns.
QCoro::Task<DocumentResult> PdfKotUI::generate80mmKot(KotInput input) const
{
    return publishPdf(m_output, kotLayout(input, RollWidth::mm80),
                      QString::fromLatin1(kKotFileName));
}

QCoro::Task<DocumentResult> PdfKotUI::generate57mmKot(KotInput input) const
{
    return publishPdf(m_output, kotLayout(input, RollWidth::mm57),
                      QString::fromLatin1(kKotFileName));
}

} // namespace tavlo::documents
