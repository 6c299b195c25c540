#pragma once

#include "models/kot.h"
#include "models/order.h"
#include "orderentrypage.h"
#include "services/savekeys.h"

#include <QCoroTask>

#include <memory>

class BarcodeKeyboardListener;

/**
 * The sale screen ("/create_sale", `BillingPageArgs`): a new counter sale, or
 * an open table bill brought from the pending bills with its lines, kotId and
 * table.
 *
 * Opening copies the bill's lines into the sale draft and keeps a second copy,
 * `_prevOrder`: what the kitchen has already been sent for this bill. The
 * preferences are read once: with "barcode-button-preference" off, a sale that
 * opens without lines opens the product list at once.
 *
 * A keyboard-wedge scanner adds products while the screen is on top (blanks
 * dropped; a product already in the sale is refused with "Product already
 * present"). "Scan barcode" runs the camera scan with the same refusal.
 *
 * "Continue": with "Skip pending orders" on, the checkout; otherwise
 * `insertToDatabase` stores the open bill and a kitchen ticket of what changed
 * since `_prevOrder`, then the pending-bill list opens. While it stores,
 * "Continue" is ignored. When the ticket was stored but the bill was not, the
 * next "Continue" sends only the bill (unless the lines changed meanwhile:
 * then a ticket of that change goes first). After a successful store the
 * stored version becomes `_prevOrder` and the bill is an open bill, so a later
 * "Continue" updates the same bill and tells the kitchen only the new change.
 */
class CreateSale : public OrderEntryPage
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreateSale)

    Q_PROPERTY(bool barcodeButton READ barcodeButton CONSTANT)
    Q_PROPERTY(bool skipPendingOrders READ skipPendingOrders CONSTANT)

public:
    explicit CreateSale(QObject *parent = nullptr);
    ~CreateSale() override;

    static const QString noProductsAddedText;

    [[nodiscard]] bool barcodeButton() const { return m_barcodeButton; }
    [[nodiscard]] bool skipPendingOrders() const { return m_skipPendingOrders; }
    /** What the kitchen has been sent for this bill. */
    [[nodiscard]] const Order &prevOrder() const { return *m_prevOrder; }
    /** Whether the bill is stored on the backend as an open bill. */
    [[nodiscard]] bool isOpenBill() const { return m_billStored; }

    /** A complete code from the keyboard scanner. */
    QCoro::Task<> searchProductByBarcode(QString code);
    /**
     * Stores the bill and its kitchen ticket, one request after the other.
     * Returns false when a request failed (the sequence stops there).
     */
    QCoro::Task<bool> insertToDatabase();
    /** The ticket items of the draft against `_prevOrder`, and the bill to store with them. */
    [[nodiscard]] std::pair<QList<Item>, std::shared_ptr<Order>>
    kitchenChanges(const tavlo::DateTime &now) const;

    /** The keyboard scanner listener (tests drive its clock). */
    [[nodiscard]] BarcodeKeyboardListener *keyboardListener() const { return m_listener; }

protected:
    void startOrder(const QVariant &argument) override;
    QCoro::Task<> proceed() override;

private:
    std::shared_ptr<SaveKeys> m_keys = std::make_shared<SaveKeys>();
    std::shared_ptr<Order> m_prevOrder = std::make_shared<Order>();
    bool m_barcodeButton = true;
    bool m_skipPendingOrders = false;
    /** The ticket log exists on the backend (an open bill, or its first ticket was stored). */
    bool m_kotStored = false;
    /** The open bill exists on the backend. */
    bool m_billStored = false;
    /** A ticket was stored whose bill was not: the bill to send, and the lines it was made from. */
    std::shared_ptr<Order> m_pendingBill;
    std::shared_ptr<Order> m_pendingLines;
    BarcodeKeyboardListener *m_listener = nullptr;
};
