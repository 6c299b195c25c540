#pragma once

#include "models/onlineorder.h"
#include "onlineorderlistmodel.h"
#include "pageobject.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/**
 * "Order Lists": the shop's online orders as cards, newest first, narrowed
 * by status or by a period of days; pending orders are accepted or rejected
 * from their card. The list is loaded when the page opens, when "ALL" is
 * chosen, on the refresh action, and quietly every Delays::onlineOrdersRefresh
 * while the page is open; a new pending order is announced by the order
 * chime. Filters work on the list in memory; the last one chosen applies.
 */
class OnlineOrderList : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(OnlineOrderList)
    Q_PROPERTY(OnlineOrderListModel *orders READ orders CONSTANT)
    Q_PROPERTY(QStringList statusChoices READ statusChoices CONSTANT)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY filterChanged)
    /** The start box's text: "Start date" until a day is picked, then that day ("2024-03-05"). */
    Q_PROPERTY(QString startText READ startText NOTIFY filterChanged)
    /** The end box's text: "End date" until a day is picked, then that day. */
    Q_PROPERTY(QString endText READ endText NOTIFY filterChanged)
    Q_PROPERTY(bool dateRowVisible READ dateRowVisible NOTIFY filterChanged)
    /** The cards offer "Accept" and "Reject" (the status shown is "PENDING"). */
    Q_PROPERTY(bool showActions READ showActions NOTIFY filterChanged)
    /** A load, accept or reject is under way: the page shows a progress indicator only. */
    Q_PROPERTY(bool loading READ loading NOTIFY busyChanged)
    /** The last load the user waited for failed (the list shows what was loaded before). */
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    /** The days the date picker offers. */
    Q_PROPERTY(QDate firstPickableDate READ firstPickableDate CONSTANT)
    Q_PROPERTY(QDate lastPickableDate READ lastPickableDate CONSTANT)

public:
    static inline const QString all = QStringLiteral("ALL");
    static inline const QString startPlaceholder = QStringLiteral("Start date");
    static inline const QString endPlaceholder = QStringLiteral("End date");

    explicit OnlineOrderList(QObject *parent = nullptr);
    ~OnlineOrderList() override;

    [[nodiscard]] OnlineOrderListModel *orders() { return &m_shown; }
    [[nodiscard]] static QStringList statusChoices();
    [[nodiscard]] QString statusFilter() const { return m_statusFilter; }
    [[nodiscard]] QString startText() const;
    [[nodiscard]] QString endText() const;
    [[nodiscard]] bool dateRowVisible() const { return m_dateRowVisible; }
    [[nodiscard]] bool showActions() const { return m_statusFilter == QLatin1String("PENDING"); }
    [[nodiscard]] bool loading() const { return busy(); }
    [[nodiscard]] bool loadFailed() const { return m_loadFailed; }
    [[nodiscard]] static QDate firstPickableDate() { return {2000, 1, 1}; }
    [[nodiscard]] static QDate lastPickableDate() { return {2101, 1, 1}; }
    /** The list as last loaded (with the statuses set here since), newest first. */
    [[nodiscard]] const QList<OnlineOrder> &allOrders() const { return m_allOrders; }

    /** The status drop-down: narrows the cards to that status; "ALL" shows all and loads again. */
    Q_INVOKABLE void filterData(const QString &status);
    /** The start box's pick; with both days picked, the cards are those of the days between, both included. */
    Q_INVOKABLE void pickStartDate(QDate date);
    /** The end box's pick. */
    Q_INVOKABLE void pickEndDate(QDate date);
    /** "Accept" on the card at `position`. */
    Q_INVOKABLE void orderAccept(int position);
    /** "Reject" on the card at `position`. */
    Q_INVOKABLE void orderReject(int position);
    /** The refresh action: loads the list again, showing progress and failures. */
    Q_INVOKABLE void refresh();

    /** Loads the list (progress shown, failures reported by the backend client). */
    QCoro::Task<> getOrderHistory();
    /** Loads the list without showing progress or failures (the automatic refresh). */
    QCoro::Task<> refreshQuietly();
    /** Accepts (or rejects) the order with this id; it stays listed with its new status. */
    QCoro::Task<> decide(QString id, bool accept);

Q_SIGNALS:
    void filterChanged();
    void loadFailedChanged();

protected:
    void opened() override;

private:
    enum class Filter { None, Status, Dates };

    QCoro::Task<> load(bool quiet);
    /** Shows allOrders through the filter chosen last. */
    void showFiltered();
    void dateFilterData();
    void setLoadFailed(bool failed);
    [[nodiscard]] QString idAt(int position) const;

    OnlineOrderListModel m_shown;
    QList<OnlineOrder> m_allOrders;
    QString m_statusFilter = all;
    QDate m_startDate;
    QDate m_endDate;
    bool m_dateRowVisible = true;
    bool m_loadFailed = false;
    Filter m_filter = Filter::None;
    QTimer m_refreshTimer;
    /** Counts loads: only the last one started shows its list. */
    quint64 m_loads = 0;
    /** Counts accepts and rejects: a load that overlapped one is not shown (it may predate it). */
    quint64 m_decisions = 0;
};
