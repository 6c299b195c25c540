/*
 * Turns a checkout into an A4 invoice or a roll receipt: it reads the document counts, derives the
 * number from them, fills the input and hands it to the PDF maker or the delivery. The receipt
 * paths share one builder for their input; the invoice fills its own and also reads the estimate
 * count. The work is asynchronous, so the coroutines own copies of what they need and do not touch
 * the object after their first wait. A failed count or a missing order ends in a failure result
 * with no document made.
 */
#include "checkoutdocuments.h"

#include "core/logging.h"
#include "invoicedocument.h"

#include <QDateTime>

namespace tavlo::documents {

namespace {

DocumentResult countsFailed()
{
    return DocumentResult{false, QString(),
                          QStringLiteral("the document numbers could not be read")};
}

/** Reads the counts in turn; nothing as soon as one request fails. */
QCoro::Task<std::optional<DocumentCounts>> readCounts(CountReader read, bool withEstimates)
{
    // Calling an empty std::function would throw, so a missing reader counts as a failed read.
    if (!read)
        co_return std::nullopt;
    DocumentCounts counts;
    const auto sales = co_await read(CountKind::sales);
    if (!sales)
        co_return std::nullopt;
    counts.sales = *sales;
    const auto purchases = co_await read(CountKind::purchases);
    if (!purchases)
        co_return std::nullopt;
    counts.purchases = *purchases;
    // Only the A4 invoice asks for estimates; for receipts that count keeps its default value.
    if (withEstimates) {
        const auto estimates = co_await read(CountKind::estimates);
        if (!estimates)
            co_return std::nullopt;
        counts.estimates = *estimates;
    }
    co_return counts;
}

/** The receipt of the checkout's order, numbered from `counts`. */
ReceiptInput receiptInput(const CheckoutDocumentInput &checkout, const DocumentCounts &counts,
                          bool afterSubmit)
{
    // `checkout.order` is dereferenced without a check, so callers must have ruled out null before
    // calling.
    ReceiptInput input;
    // A reprint keeps the sale's own moment; a new sale is stamped now.
    input.moment = checkout.savedOrder && checkout.order->createdAt.isValid()
                       ? checkout.order->createdAt.qDateTime().toLocalTime()
                       : QDateTime::currentDateTime();
    input.gstTotalText = isNullText(checkout.totalgstPrice) ? QString() : checkout.totalgstPrice;
    input.invoiceNumberText = receiptNumberText(checkout.orderType, *checkout.order,
                                                countsForPrinting(counts, afterSubmit));
    input.order = checkout.order;
    input.subTotalText = checkout.totalbasePrice;
    input.grandTotalText = checkout.totalPrice;
    input.account = checkout.currentUser;
    input.kind = checkout.orderType;
    // The payment request carries the receipt number, so `invoiceNumberText` has to be filled
    // before this.
    input.payment = upiPaymentRequest(
        checkout.upiId, checkout.currentUser.businessName.value_or(QString()), checkout.orderType,
        *checkout.order, checkout.totalPrice, input.invoiceNumberText);
    return input;
}

QCoro::Task<DocumentResult> viewBill(CountReader read, DocumentOutput output,
                                     CheckoutDocumentInput checkout, bool afterSubmit,
                                     RollWidth width)
{
    // A free function with parameters by value: the coroutine frame holds the reader, the output
    // and the checkout, so no CheckoutDocuments object has to outlive the wait.
    const auto counts = co_await readCounts(std::move(read), false);
    if (!counts)
        co_return countsFailed();
    if (!checkout.order)
        co_return DocumentResult{false, QString(), QStringLiteral("no order to print")};
    ReceiptInput input = receiptInput(checkout, *counts, afterSubmit);
    // Lives in the coroutine frame until the awaited generation is done.
    const PdfUI pdf(std::move(output));
    if (width == RollWidth::mm80)
        co_return co_await pdf.generate80mmPdf(std::move(input));
    co_return co_await pdf.generate57mmPdf(std::move(input));
}

} // namespace

QCoro::Task<DocumentResult> CheckoutDocuments::_viewPdfwithoutgst(CheckoutDocumentInput checkout,
                                                                  User account,
                                                                  bool afterSubmit) const
{
    // Copies: this object may be gone when the counts arrive.
    CountReader read = m_readCount;
    DocumentOutput output = m_output;
    const auto counts = co_await readCounts(std::move(read), true);
    if (!counts)
        co_return countsFailed();
    if (!checkout.order)
        co_return DocumentResult{false, QString(), QStringLiteral("no order to print")};
    InvoiceInput input;
    input.order = checkout.order;
    input.businessName = account.businessName.value_or(QString());
    input.converting = checkout.convertToSale;
    input.createdText = createdText(*checkout.order);
    input.dlText = checkout.dlNumber;
    input.gstTotalText = checkout.totalgstPrice;
    // The printed number follows the checkout's own kind plus the conversion flag, while the
    // payment below uses the billed kind.
    input.numberText =
        invoiceNumberText(checkout.orderType, *checkout.order, checkout.convertToSale,
                          countsForPrinting(*counts, afterSubmit));
    input.kind = checkout.orderType;
    input.subTotalText = checkout.totalbasePrice;
    input.grandTotalText = checkout.totalPrice;
    // An estimate being converted is billed as a sale.
    const OrderType billed = checkout.convertToSale ? OrderType::sale : checkout.orderType;
    input.payment = upiPaymentRequest(
        checkout.upiId, input.businessName, billed, *checkout.order, checkout.totalPrice,
        receiptNumberText(billed, *checkout.order, countsForPrinting(*counts, afterSubmit)));
    // Moved last, because the business name is read from `account` above.
    input.account = std::move(account);
    co_return co_await generatePdf(std::move(output), std::move(input));
}

QCoro::Task<DeliveryResult> CheckoutDocuments::printBill(CheckoutDocumentInput checkout,
                                                         bool afterSubmit,
                                                         DocumentDelivery delivery,
                                                         RollWidth pdfWidth) const
{
    CountReader read = m_readCount;
    const auto counts = co_await readCounts(std::move(read), false);
    DeliveryResult result;
    // Counts are judged first, so a failed read is the reported reason even when the order is
    // missing too. Either way `delivery` is not called and the rest of the result keeps its
    // defaults.
    if (!counts || !checkout.order) {
        result.pdf = counts ? DocumentResult{false, QString(), QStringLiteral("no order to print")}
                            : countsFailed();
        co_return result;
    }
    const ReceiptInput input = receiptInput(checkout, *counts, afterSubmit);
    // The layout is made on demand for the width asked for, since a printer's paper may differ
    // from `pdfWidth`. The input is captured by value so the maker does not refer to this
    // coroutine's locals.
    DocumentDelivery::LayoutMaker bill = [input](RollWidth width) {
        return receiptLayout(input, width);
    };
    co_return co_await delivery.deliver(std::move(bill), pdfWidth,
                                        QString::fromLatin1(kInvoiceFileName));
}

QCoro::Task<DocumentResult> CheckoutDocuments::_view80mmBill(CheckoutDocumentInput checkout,
                                                             bool afterSubmit) const
{
    // Not a coroutine itself: the members are copied into viewBill's parameters during this call.
    return viewBill(m_readCount, m_output, std::move(checkout), afterSubmit, RollWidth::mm80);
}

QCoro::Task<DocumentResult> CheckoutDocuments::_view57mmBill(CheckoutDocumentInput checkout,
                                                             bool afterSubmit) const
{
    return viewBill(m_readCount, m_output, std::move(checkout), afterSubmit, RollWidth::mm57);
}

} // namespace tavlo::documents
