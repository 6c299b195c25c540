#pragma once

#include "models/onlineorder.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/**
 * The cards of the online order inbox: one order each, with the texts the
 * card shows ready to display.
 */
class OnlineOrderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The order cards belong to their page")
    Q_DISABLE_COPY_MOVE(OnlineOrderListModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        /** "#" and the order's id. */
        NumberRole,
        /** The order's day, "2024-03-05". */
        DateRole,
        /** The status in capitals, "PENDING". */
        StatusRole,
        /** The item blocks: a list of {"name", "qtyText", "priceText"}. */
        ItemsRole,
        /** "Total price: ₹130". */
        TotalRole,
        CustomerNameRole,
        CustomerPhoneRole,
        CustomerAddressRole,
    };

    explicit OnlineOrderListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_orders.size()); }

    void setOrders(QList<OnlineOrder> orders);
    [[nodiscard]] const QList<OnlineOrder> &orders() const { return m_orders; }

    /** A rupee amount: "₹100" when whole, else two decimals ("₹27.50"). */
    [[nodiscard]] static QString rupees(double amount);
    /** An item's block line: "Price: ₹100". */
    [[nodiscard]] static QString priceText(const Items &item);
    /** An item's quantity: "qty: 2" (an absent one reads 0). */
    [[nodiscard]] static QString qtyText(const Items &item);
    /** The card's sum: "Total price: ₹130". */
    [[nodiscard]] static QString totalText(const OnlineOrder &order);

Q_SIGNALS:
    void countChanged();

private:
    QList<OnlineOrder> m_orders;
};
