/*
 * Turns a list of orders into rows whose roles give finished display texts. setOrders() replaces
 * the whole list in one model reset, and data() builds each text on request from the stored order,
 * using the static helpers for amounts and quantities.
 */
#include "onlineorderlistmodel.h"

#include "core/textforms.h"

#include <QVariantMap>

#include <cmath>

int OnlineOrderListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a card, and cards have no children.
    return parent.isValid() ? 0 : count();
}

QVariant OnlineOrderListModel::data(const QModelIndex &index, int role) const
{
    // An index of another model, a row beyond the list or an index with a parent yields an empty
    // value instead of reaching at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OnlineOrder &order = m_orders.at(index.row());
    const ConsumerAddress address = order.addresses.value_or(ConsumerAddress{});
    switch (role) {
    case IdRole:
        return order._id.value_or(QString());
    case NumberRole:
        return QStringLiteral("#") + order._id.value_or(QString());
    case DateRole:
        // Takes the day off the front of an ISO timestamp: "2024-03-05T10:15:00Z" gives
        // "2024-03-05". A missing date gives an empty text.
        return order.createdAt.value_or(QString()).left(10);
    case StatusRole:
        return order.status().toUpper();
    case ItemsRole: {
        QVariantList blocks;
        for (const Items &item : order.items.value_or(QList<Items>{}))
            blocks.append(
                QVariantMap{{QStringLiteral("name"), item.productName.value_or(QString())},
                            {QStringLiteral("qtyText"), qtyText(item)},
                            {QStringLiteral("priceText"), priceText(item)}});
        return blocks;
    }
    case TotalRole:
        return totalText(order);
    case CustomerNameRole:
        return address.name.value_or(QString());
    case CustomerPhoneRole:
        return address.phoneNumber ? QString::number(*address.phoneNumber) : QString();
    case CustomerAddressRole:
        return address.oneLine();
    default:
        return {};
    }
}

QHash<int, QByteArray> OnlineOrderListModel::roleNames() const
{
    return {
        {IdRole, "orderId"},
        {NumberRole, "numberText"},
        {DateRole, "dateText"},
        {StatusRole, "statusText"},
        {ItemsRole, "itemBlocks"},
        {TotalRole, "totalText"},
        {CustomerNameRole, "customerName"},
        {CustomerPhoneRole, "customerPhone"},
        {CustomerAddressRole, "customerAddress"},
    };
}

void OnlineOrderListModel::setOrders(QList<OnlineOrder> orders)
{
    // The sizes must be compared before the move overwrites m_orders. The signal waits until the
    // reset has ended, so whoever reads the count then finds the new rows in place.
    const bool countChanges = orders.size() != m_orders.size();
    beginResetModel();
    m_orders = std::move(orders);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

QString OnlineOrderListModel::rupees(double amount)
{
    // Below 9e15 a double still holds whole numbers exactly and the cast to qint64 cannot
    // overflow. So 130.0 gives "₹130", while 27.5, larger amounts and non-finite values go to
    // fixed2().
    if (std::isfinite(amount) && amount == std::trunc(amount) && std::abs(amount) < 9e15)
        return QStringLiteral("₹") + QString::number(static_cast<qint64>(amount));
    return QStringLiteral("₹") + tavlo::fixed2(amount);
}

QString OnlineOrderListModel::priceText(const Items &item)
{
    return QStringLiteral("Price: ") + rupees(item.amount());
}

QString OnlineOrderListModel::qtyText(const Items &item)
{
    const double quantity = item.quantity.value_or(0);
    const QString number = quantity == std::trunc(quantity)
                               ? QString::number(static_cast<qint64>(quantity))
                               : tavlo::shortForm(quantity);
    return QStringLiteral("qty: ") + number;
}

QString OnlineOrderListModel::totalText(const OnlineOrder &order)
{
    return QStringLiteral("Total price: ") + rupees(order.total());
}
