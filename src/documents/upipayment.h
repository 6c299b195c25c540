#pragma once

#include "doclayout.h"
#include "models/order.h"
#include "models/ordertype.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

/**
 * The UPI payment request printed under a bill's totals: a QR code of the
 * standard "upi://pay" link that any UPI app opens with the shop as payee and
 * the amount filled in.
 */
namespace tavlo::documents {

/** What the customer is asked to pay, and the link that asks it. */
struct UpiPaymentRequest
{
    QString link;
    /** The amount with two decimals ("225.00"). */
    QString amountText;
};

/**
 * True for a UPI id (virtual payment address) as the apps accept it: a name of
 * letters, digits, ".", "-" or "_", an "@", and the bank's handle of letters
 * and digits ("chaipoint@okhdfcbank", "98765.43210@upi").
 */
[[nodiscard]] bool isUpiId(const QString &id);

/**
 * "upi://pay?pa=…&pn=…&am=…&cu=INR&tn=…": the payee's UPI id and name, the
 * amount with two decimals, the currency and a note naming the invoice. Every
 * value is percent-encoded (the "@" of the id kept as it is); the name and the
 * note are left out when empty.
 */
[[nodiscard]] QString upiPaymentLink(const QString &upiId, const QString &payeeName, double amount,
                                     const QString &note);

/**
 * What the customer still owes on a sale (an estimate being converted is one):
 * the grand total when no payment is recorded yet, otherwise the payments
 * recorded as "UPI" or "Credit" (cash and bank transfers are already paid).
 * Nothing for purchases, returns and estimates, when nothing is owed, or when
 * the grand total is not a number.
 */
[[nodiscard]] std::optional<double> amountDue(OrderType kind, const Order &order,
                                              const QString &grandTotalText);

/**
 * The payment request of a bill: nothing when the shop has no valid UPI id or
 * nothing is owed (`amountDue`). The note is "Invoice " and the number, or
 * nothing without a number.
 */
[[nodiscard]] std::optional<UpiPaymentRequest>
upiPaymentRequest(const QString &upiId, const QString &shopName, OrderType kind, const Order &order,
                  const QString &grandTotalText, const QString &invoiceNumber);

/** `data` as a QR code (error correction level M, byte mode) `width` points wide; nothing when it does not fit. */
[[nodiscard]] std::optional<MatrixCode> qrCode(const QByteArray &data, qreal width);

/**
 * The blocks printed for a payment request: space, the QR code `width` points
 * wide, and "Scan to pay ₹ 225.00 with any UPI app" under it, both placed by
 * `align`.
 */
[[nodiscard]] std::vector<Block> paymentBlocks(const UpiPaymentRequest &request, qreal width,
                                               TextStyle caption, Qt::Alignment align);

} // namespace tavlo::documents
