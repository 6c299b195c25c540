#pragma once

#include "doclayout.h"
#include "documentoutput.h"
#include "models/order.h"
#include "models/ordertype.h"
#include "models/user.h"
#include "upipayment.h"

#include <QCoroTask>
#include <QDate>

#include <memory>
#include <optional>

namespace tavlo::documents {

/** What the A4 invoice is made of, as the checkout hands it over. */
struct InvoiceInput
{
    std::shared_ptr<const Order> order;
    /** The shop's name ("" when the account has none). */
    QString businessName;
    /** An estimate being converted to a sale. */
    bool converting = false;
    /** The order's creation time as a date-time text (`createdText`). */
    QString createdText = QStringLiteral("null");
    /** The buyer's DL number typed at checkout. */
    QString dlText;
    QString gstTotalText;
    /** "Invoice No: 12", "Estimate No: 4", "" (`invoiceNumberText`). */
    QString numberText;
    OrderType kind = OrderType::sale;
    QString subTotalText;
    /** The amount charged (the checkout's `totalPrice`), printed as the net total. */
    QString grandTotalText;
    /** The signed-in shop. */
    User account;
    /** The date printed when the order has none of its own. */
    QDate today = QDate::currentDate();
    /** The UPI payment QR printed under the totals, when the shop takes UPI and something is owed. */
    std::optional<UpiPaymentRequest> payment;
};

/**
 * The A4 invoice: number and date, the shop and the buyer, one row per line
 * (the optional Expiry, HSN, MRP and GST columns only when some line needs
 * them), the totals, the UPI payment QR when there is one, and the thanks.
 * Longer orders continue on further pages
 * under the repeated header row. Nothing when a product's base price is not a
 * number.
 */
[[nodiscard]] std::optional<Layout> invoiceLayout(const InvoiceInput &input,
                                                  QString *error = nullptr);

/** Makes the A4 invoice, writes "Invoice.pdf" and opens it. */
[[nodiscard]] QCoro::Task<DocumentResult> generatePdf(DocumentOutput output, InvoiceInput input);

} // namespace tavlo::documents
