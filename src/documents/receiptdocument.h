#pragma once

#include "doclayout.h"
#include "documentoutput.h"
#include "models/order.h"
#include "models/ordertype.h"
#include "models/user.h"
#include "upipayment.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>

namespace tavlo::documents {

/** The two roll widths of thermal printers. */
enum class RollWidth { mm80, mm57 };

/** The page width of a roll, in points. */
[[nodiscard]] qreal rollWidthPoints(RollWidth width);

/** What a receipt is made of. */
struct ReceiptInput
{
    /** The date and time printed: now, or the stored order's own time on a reprint. */
    QDateTime moment;
    /** "" when there is no GST. */
    QString gstTotalText;
    /** "" for a sales return. */
    QString invoiceNumberText;
    std::shared_ptr<const Order> order;
    QString subTotalText;
    QString grandTotalText;
    /** The signed-in shop. */
    User account;
    /** A purchase lists purchase prices; every other kind selling prices. */
    OrderType kind = OrderType::sale;
    /** The UPI payment QR printed under the totals, when the shop takes UPI and something is owed. */
    std::optional<UpiPaymentRequest> payment;
};

/**
 * A receipt for a roll: the shop, number, date and time, one row per line
 * (quantity, name, unit price), the totals, the UPI payment QR when there is
 * one, and the thanks; one page exactly as long as its content. The 57 mm form
 * uses smaller type.
 */
[[nodiscard]] Layout receiptLayout(const ReceiptInput &input, RollWidth width);

/** Makes the thermal receipts and writes them as "Invoice.pdf", then opens it. */
class PdfUI
{
public:
    explicit PdfUI(DocumentOutput output) : m_output(std::move(output)) {}

    [[nodiscard]] QCoro::Task<DocumentResult> generate80mmPdf(ReceiptInput input) const;
    [[nodiscard]] QCoro::Task<DocumentResult> generate57mmPdf(ReceiptInput input) const;

private:
    DocumentOutput m_output;
};

} // namespace tavlo::documents
