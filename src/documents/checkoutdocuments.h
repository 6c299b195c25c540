#pragma once

#include "documentdelivery.h"
#include "documentoutput.h"
#include "documenttexts.h"
#include "models/order.h"
#include "models/ordertype.h"
#include "models/user.h"
#include "receiptdocument.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tavlo::documents {

/** The counts a document number is made from. */
enum class CountKind { sales, purchases, estimates };

/**
 * Reads one count from the backend ("/salesNum", "/purchasesNum",
 * "/estimatesNum"); nothing when the request failed.
 */
using CountReader = std::function<QCoro::Task<std::optional<qint64>>(CountKind)>;

/** What the checkout screen shows, as the printed documents need it. */
struct CheckoutDocumentInput
{
    OrderType orderType = OrderType::sale;
    std::shared_ptr<const Order> order;
    bool convertToSale = false;
    /** The buyer's DL number typed at checkout. */
    QString dlNumber;
    QString totalbasePrice;
    QString totalgstPrice;
    QString totalPrice;
    /** The account loaded when the checkout opened. */
    User currentUser;
    /**
     * A stored sale opened again for printing (the checkout's `editable` false):
     * its receipt carries the sale's own date and time.
     */
    bool savedOrder = false;
    /** The shop's UPI id ("" for none): a sale with an amount due carries its payment QR. */
    QString upiId;
};

/**
 * The checkout's print operations: read the counts, number the document, make
 * it, write it and open it. Each returns once the file is with the viewer; a
 * failed count request makes no document.
 */
class CheckoutDocuments
{
public:
    CheckoutDocuments(CountReader readCount, DocumentOutput output)
        : m_readCount(std::move(readCount)), m_output(std::move(output))
    {}

    /** The A4 invoice of the checkout's order, signed by `account`. */
    [[nodiscard]] QCoro::Task<DocumentResult>
    _viewPdfwithoutgst(CheckoutDocumentInput checkout, User account, bool afterSubmit) const;
    /** The 80 mm receipt. */
    [[nodiscard]] QCoro::Task<DocumentResult> _view80mmBill(CheckoutDocumentInput checkout,
                                                            bool afterSubmit) const;
    /** The 57 mm receipt. */
    [[nodiscard]] QCoro::Task<DocumentResult> _view57mmBill(CheckoutDocumentInput checkout,
                                                            bool afterSubmit) const;
    /**
     * The receipt where `delivery` sends it: the receipt printer (at its paper's
     * width), or the PDF viewer at `pdfWidth`. A failed print has been reported
     * through the delivery when this returns.
     */
    [[nodiscard]] QCoro::Task<DeliveryResult> printBill(CheckoutDocumentInput checkout,
                                                        bool afterSubmit, DocumentDelivery delivery,
                                                        RollWidth pdfWidth) const;

private:
    CountReader m_readCount;
    DocumentOutput m_output;
};

} // namespace tavlo::documents
