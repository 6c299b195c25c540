#pragma once

#include "pageobject.h"

#include <QTimer>
#include <QtQml/qqmlregistration.h>

/**
 * The home drawer's "Online orders" entry: how many online orders wait for
 * the shop, asked quietly when the home screen opens, every
 * Delays::onlineOrdersRefresh after, and when the inbox closes. A new
 * pending order is announced by the order chime, on whatever screen the
 * counter is.
 */
class OnlineOrderBadge : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(OnlineOrderBadge)
    /** Pending online orders as last seen (0 until the first answer). */
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)

public:
    explicit OnlineOrderBadge(QObject *parent = nullptr);
    ~OnlineOrderBadge() override;

    [[nodiscard]] int pendingCount() const { return m_pendingCount; }

    /** The drawer entry: opens the inbox; the count is asked again when it closes. */
    Q_INVOKABLE void openInbox();
    QCoro::Task<> openInboxTask();
    /** Asks for the orders without telling anyone about a failure. */
    QCoro::Task<> refresh();

Q_SIGNALS:
    void pendingCountChanged();

protected:
    void opened() override;

private:
    QTimer m_timer;
    int m_pendingCount = 0;
    quint64 m_loads = 0;
};
