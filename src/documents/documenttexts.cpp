/*
 * Works out the strings and figures that printed documents put in their cells: number lines,
 * dates, address rows, unit rates and line amounts. The functions keep no state and work from what
 * they are passed, so a caller may use them in any order. Optional texts go through one
 * convention, in which an empty text and the text "null" both mean that there is no value.
 * createdText produces that same "null", and invoiceDateText reads it back as a missing date.
 */
#include "documenttexts.h"

#include <QLocale>

namespace tavlo::documents {

namespace {

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !isNullText(*text);
}

/** One address part without its label, brackets and surrounding blanks. */
QString cleanAddressPart(QString part)
{
    // Each marker is removed wherever it stands in the part, matching case, and the blanks are
    // trimmed last because removing a label leaves one behind: "{city: Pune" becomes " Pune", then
    // "Pune".
    for (const char *noise : {"{", "}", "[", "]", ",", "locality:", "city:", "state:", "country:"})
        part.remove(QLatin1String(noise));
    return part.trimmed();
}

} // namespace

DocumentCounts countsForPrinting(DocumentCounts read, bool afterSubmit)
{
    // An unsaved order is not in the backend's counts yet, so with 11 saved sales it prints as 12.
    // After submission the counts are used as read.
    if (!afterSubmit) {
        ++read.sales;
        ++read.purchases;
        ++read.estimates;
    }
    return read;
}

QString invoiceNumberText(OrderType kind, const Order &order, bool converting,
                          const DocumentCounts &counts)
{
    const QString invoice = QStringLiteral("Invoice No: ");
    const QString estimate = QStringLiteral("Estimate No: ");
    switch (kind) {
    case OrderType::sale:
        return invoice +
               (hasText(order.invoiceNum) ? *order.invoiceNum : QString::number(counts.sales));
    case OrderType::purchase:
        return invoice + QString::number(counts.purchases);
    case OrderType::estimate:
        // Tested before `converting`, so a conversion changes the heading only for an estimate
        // that has its own number. That one then prints as an invoice numbered from the sales
        // count.
        if (!hasText(order.estimateNum))
            return estimate + QString::number(counts.estimates);
        if (converting)
            return invoice + QString::number(counts.sales);
        return estimate + *order.estimateNum;
    case OrderType::saleReturn:
    case OrderType::none:
        break;
    }
    return QString();
}

QString receiptNumberText(OrderType kind, const Order &order, const DocumentCounts &counts)
{
    switch (kind) {
    case OrderType::sale:
        return hasText(order.invoiceNum) ? *order.invoiceNum : QString::number(counts.sales);
    case OrderType::saleReturn:
        return QString();
    case OrderType::purchase:
    case OrderType::estimate:
    case OrderType::none:
        break;
    }
    return QString::number(counts.purchases);
}

bool gstShown(const OrderItemList &lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line && line->product && !isNullText(line->product->GSTRate);
    });
}

QStringList addressRows(const Json &address)
{
    QStringList rows;
    auto add = [&rows](const QString &row) {
        if (!row.isEmpty() && !isNullText(row))
            rows += row;
    };
    // Structured addresses keep each value whole. Any other value is taken as text and cut at
    // commas: "{locality: MG Road, city: Pune}" gives the rows "MG Road" and "Pune".
    if (address.is_object() || address.is_array()) {
        // One row per value: a comma inside a locality stays on its line.
        for (const Json &value : address) {
            if (!value.is_null())
                add(textForm(value).trimmed());
        }
    } else if (!address.is_null()) {
        for (const QString &part : textForm(address).split(QLatin1Char(',')))
            add(cleanAddressPart(part));
    }
    return rows;
}

QString createdText(const Order &order)
{
    if (!order.createdAt.isValid())
        return QStringLiteral("null");
    return order.createdAt.toLocal().toText();
}

QString invoiceDateText(const QString &createdText, bool converting, const QDate &today)
{
    // The first ten characters hold the date, so "2024-03-05 14:30" prints as 05/03/2024. A text
    // that does not parse falls through to `today`, which has no leading zeros: 5/3/2024.
    if (!createdText.isEmpty() && !isNullText(createdText) && !converting) {
        const QDate created = QDate::fromString(createdText.left(10), QStringLiteral("yyyy-MM-dd"));
        if (created.isValid())
            return created.toString(QStringLiteral("dd/MM/yyyy"));
    }
    return today.toString(QStringLiteral("d/M/yyyy"));
}

QString receiptDateText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd/MM/yy"));
}

QString receiptTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("HH:mm"));
}

QString kotDateText(const QDateTime &moment)
{
    // A fixed locale keeps the month name and AM/PM in English whatever the system language is.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(moment, QStringLiteral("MMM d, yyyy")) + QLatin1Char('\n') +
           english.toString(moment, QStringLiteral("hh:mm:ss AP"));
}

QString nameCellText(const QString &name)
{
    // Padding by 30 before cutting gives exactly 30 characters for any length, the empty name
    // included.
    return (name + QString(30, QLatin1Char(' '))).left(30);
}

std::optional<double> unitRate(OrderType kind, const Product &product)
{
    const bool noGst = isNullText(product.GSTRate);
    double base = 0;
    if (kind == OrderType::purchase) {
        // Comes before the base price is parsed, so a product with no purchase price gives 0 even
        // if its base price text is unreadable.
        if (product.purchasePrice == 0)
            return 0.0;
        if (noGst)
            return product.purchasePrice;
        if (!parseNumber(product.basePurchasePrice, base))
            return std::nullopt;
        return base;
    }
    // Without a GST rate there is no tax to take out, so the price itself is the rate and the base
    // price text is not looked at.
    if (noGst)
        return product.sellingPrice;
    if (!parseNumber(product.baseSellingPrice, base))
        return std::nullopt;
    return base;
}

double unitPrice(OrderType kind, const Product &product)
{
    return kind == OrderType::purchase ? product.purchasePrice : product.sellingPrice;
}

double lineAmount(OrderType kind, const OrderItemInput &line)
{
    if (!line.product)
        return 0;
    return roundToDecimalPlaces(line.quantity * unitPrice(kind, *line.product), 4);
}

QString unitGstText(OrderType kind, const Product &product)
{
    if (isNullText(product.GSTRate))
        return QStringLiteral("N/A");
    return kind == OrderType::purchase ? product.purchaseIGST : product.saleIGST;
}

bool isBlankText(const QString &text)
{
    return text.isEmpty() || isNullText(text);
}

} // namespace tavlo::documents
