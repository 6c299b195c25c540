#pragma once

#include "models/orderiteminput.h"
#include "models/user.h"

#include <QDate>
#include <QString>
#include <QUrl>

#include <vector>

/** The invoice sent as a WhatsApp text from the checkout's share modal. */
namespace tavlo::documents {

/** What the invoice message shows. */
struct InvoiceMessage
{
    /** The shop: its business name, e-mail and phone number head the message. */
    User account;
    /** The order's payment entries ({"mode", "amount"}). */
    std::vector<Json> payments;
    /** The checkout's two-decimal totals. */
    QString subTotal;
    QString gstTotal;
    QString discount;
    QString grandTotal;
    OrderItemList lines;
    QDate today;
};

/**
 * The message as the "text" query value, percent-encoded: the framed INVOICE
 * heading, date and shop lines, one tab-separated line per item (a name longer
 * than 9 characters shows its first 4 and continues on the next line), the
 * sub total, GST, discount and grand total (in short form), the payment line
 * ("Cash : 60.0, UPI : 40.0") and the thanks. Every value is encoded, so an
 * "&" or "#" in a name cannot cut the message.
 */
[[nodiscard]] QString invoiceMessageText(const InvoiceMessage &message);

/** The click-to-chat link: `base`, "91", `phoneNumber`, "?text=" and the message. */
[[nodiscard]] QUrl invoiceMessageLink(const QUrl &base, const QString &phoneNumber,
                                      const InvoiceMessage &message);

} // namespace tavlo::documents
