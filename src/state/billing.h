#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class Order;

/**
 * The process-wide open-bill store: the sales-bill and purchase-bill maps from
 * a text key to an order. Both start empty; pending bills themselves live on
 * the backend.
 */
class Billing final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Billing)

public:
    using BillMap = QMap<QString, std::shared_ptr<Order>>;

    explicit Billing(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const BillMap &salesBilling() const { return m_sales; }
    /** A copy of the purchase-bill map. */
    [[nodiscard]] BillMap purchaseBilling() const { return m_purchases; }
    [[nodiscard]] bool isEmpty() const { return m_sales.isEmpty() && m_purchases.isEmpty(); }

    /** Empties both maps and tells the listeners (sign-out, account switch). */
    void removeAll()
    {
        m_sales.clear();
        m_purchases.clear();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    BillMap m_sales;
    BillMap m_purchases;
};
