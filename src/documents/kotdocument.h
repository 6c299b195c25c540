#pragma once

#include "doclayout.h"
#include "documentoutput.h"
#include "models/kot.h"
#include "models/user.h"
#include "receiptdocument.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

namespace tavlo::documents {

/** What a kitchen order ticket is made of. */
struct KotInput
{
    QDateTime moment;
    /** The titles above the two columns. */
    QString itemTitle = QStringLiteral("Item");
    QString qtyTitle = QStringLiteral("Qty");
    /** The net lines since the last print, in the order given. */
    QList<KotLine> lines;
    /** May be "": "Table No: " is printed alone then. */
    QString tableNo;
    /** The signed-in shop. */
    User account;
};

/**
 * The kitchen order ticket for a roll: "KOT", the shop, the date and time, the
 * table, and the lines in a ruled table; one page as long as its content. Both
 * widths show the same content.
 */
[[nodiscard]] Layout kotLayout(const KotInput &input, RollWidth width);

/** Makes the kitchen order tickets and writes them as "KOT.pdf", then opens it. */
class PdfKotUI
{
public:
    explicit PdfKotUI(DocumentOutput output) : m_output(std::move(output)) {}

    [[nodiscard]] QCoro::Task<DocumentResult> generate80mmKot(KotInput input) const;
    [[nodiscard]] QCoro::Task<DocumentResult> generate57mmKot(KotInput input) const;

private:
    DocumentOutput m_output;
};

} // namespace tavlo::documents
