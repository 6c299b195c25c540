#pragma once

#include "core/textforms.h"
#include "models/order.h"
#include "models/ordertype.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <optional>

/** The texts that printed documents share: numbers, dates, the address rows, line figures. */
namespace tavlo::documents {

/** The backend's counts of saved sales, purchases and estimates. */
struct DocumentCounts
{
    qint64 sales = 0;
    qint64 purchases = 0;
    qint64 estimates = 0;
};

/** The counts a document is numbered from: each + 1 before the order is saved. */
[[nodiscard]] DocumentCounts countsForPrinting(DocumentCounts read, bool afterSubmit);

/**
 * The number line of the A4 document: "Invoice No: " or "Estimate No: " and the
 * number, "" for a sales return.
 */
[[nodiscard]] QString invoiceNumberText(OrderType kind, const Order &order, bool converting,
                                        const DocumentCounts &counts);

/** The number of a receipt: a sale's own number or the sales count, the purchases count, "" for a sales return. */
[[nodiscard]] QString receiptNumberText(OrderType kind, const Order &order,
                                        const DocumentCounts &counts);

/** True when some line's product has a GST rate. */
[[nodiscard]] bool gstShown(const OrderItemList &lines);

/**
 * The shop's address as printed lines. An address object gives its values in
 * order (locality, city, state, country); an address text is split at ",". The
 * labels, brackets and blanks around each part are removed and empty parts
 * are left out, so a short address prints the lines it has.
 */
[[nodiscard]] QStringList addressRows(const Json &address);

/** The order's creation time as a local date-time text, "null" when it has none. */
[[nodiscard]] QString createdText(const Order &order);

/**
 * The A4 date: the created text's date as dd/MM/yyyy, or `today` as d/M/yyyy
 * when there is none or an estimate is being converted.
 */
[[nodiscard]] QString invoiceDateText(const QString &createdText, bool converting,
                                      const QDate &today);

/** dd/MM/yy */
[[nodiscard]] QString receiptDateText(const QDateTime &moment);
/** HH:mm (24-hour) */
[[nodiscard]] QString receiptTimeText(const QDateTime &moment);
/** "Mar 5, 2024", a line break, "02:30:05 PM". */
[[nodiscard]] QString kotDateText(const QDateTime &moment);

/** A product name padded with blanks and cut to 30 characters. */
[[nodiscard]] QString nameCellText(const QString &name);

/**
 * The unit rate of a line without GST ("Rate/Unit"); nothing when the product's
 * base price text is not a number.
 */
[[nodiscard]] std::optional<double> unitRate(OrderType kind, const Product &product);

/** The price a line is charged at per unit: the purchase price on a purchase, else the selling price. */
[[nodiscard]] double unitPrice(OrderType kind, const Product &product);

/**
 * Quantity × unit price, without the noise of binary fractions (3 × 33.3 is
 * 99.9); 0 for a line without a product.
 */
[[nodiscard]] double lineAmount(OrderType kind, const OrderItemInput &line);

/** The GST of one unit: the purchase or sale IGST text, "N/A" without a GST rate. */
[[nodiscard]] QString unitGstText(OrderType kind, const Product &product);

/** True for a total text that stands for no value ("" or "null"). */
[[nodiscard]] bool isBlankText(const QString &text);

} // namespace tavlo::documents
