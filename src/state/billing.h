#pragma once

#include "models/ordertype.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class DraftOrder;
class Order;

/**
 * The process-wide billing store: the sales-bill and purchase-bill maps from a
 * text key to an order (both start empty; pending bills themselves live on the
 * backend), and the bill being made of each entry kind, one `DraftOrder` each
 * for sale, purchase, estimate and sales return, shared by the entry screens,
 * the checkout and the pending bills.
 */
class Billing final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Billing)

public:
    using BillMap = QMap<QString, std::shared_ptr<Order>>;

    explicit Billing(QObject *parent = nullptr);
    ~Billing() override;

    [[nodiscard]] const BillMap &salesBilling() const { return m_sales; }
    /** A copy of the purchase-bill map. */
    [[nodiscard]] BillMap purchaseBilling() const { return m_purchases; }
    [[nodiscard]] bool isEmpty() const { return m_sales.isEmpty() && m_purchases.isEmpty(); }

    /**
     * The current draft of an entry kind (owned by the store, alive as long as
     * it); null for `OrderType::none`.
     */
    [[nodiscard]] DraftOrder *draft(OrderType type) const;

    /** Empties both maps and every draft, and tells the listeners (sign-out, account switch). */
    void removeAll();

Q_SIGNALS:
    void changed();

private:
    BillMap m_sales;
    BillMap m_purchases;
    /** By OrderType: sale, purchase, estimate, saleReturn. */
    std::array<DraftOrder *, 4> m_drafts{};
};
