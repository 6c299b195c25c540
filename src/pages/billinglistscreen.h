#pragma once

#include "documents/kotprinting.h"
#include "models/order.h"
#include "net/apiv1service.h"
#include "pageobject.h"
#include "state/billingcubit.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

/**
 * The tiles of the pending-bills grid, one per bill in the order received:
 * its table and the four totals as the checkout computes them, each with two
 * decimals.
 */
class PendingBillsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of a BillingListScreen")
    Q_DISABLE_COPY_MOVE(PendingBillsModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KotIdRole = Qt::UserRole + 1, ///< "kotId"
        HasTableRole,                 ///< "hasTable": "tableNo" is not "-1", "" or "null"
        TableNoRole,                  ///< "tableNo": as stored
        SubTotalRole,                 ///< "subTotal": `totalbasePrice`, "12.00"
        TaxRole,                      ///< "tax": `totalgstPrice`
        DiscountRole,                 ///< "discount": `totalDiscount`
        GrandTotalRole,               ///< "grandTotal": `totalPrice`
    };

    explicit PendingBillsModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return rowCount(); }

    void setBills(QList<std::shared_ptr<Order>> bills);
    [[nodiscard]] const QList<std::shared_ptr<Order>> &bills() const { return m_bills; }
    /** The bill with that kotId, or nothing. */
    [[nodiscard]] std::shared_ptr<Order> find(const QString &kotId) const;
    /** Takes the tile of `kotId` out of the grid. */
    void remove(const QString &kotId);

Q_SIGNALS:
    void countChanged();

private:
    QList<std::shared_ptr<Order>> m_bills;
};

/**
 * "Pending orders": the open table bills. Each tile shows a bill's table and
 * totals; a tap pays it at checkout, "Edit" reopens it in the sale screen, a
 * swipe deletes it (after "Are you sure?" and the PIN when the lock is on),
 * the print icon prints its kitchen order ticket and the history icon shows
 * the ticket's log.
 *
 * The list loads when the screen opens, on the refresh icon ("Bills
 * Refreshed" once the fresh list is there, an error when it could not be
 * loaded) and after every accepted delete. A list that cannot be loaded shows
 * "Retry"; a delete that fails shows the list again with the bill in it.
 *
 * The KOT print dialog asks for the table number and, until a size was
 * chosen once, for the size ("58mm" prints and stores "57mm"); afterwards
 * Enter prints at the stored size. The bill is updated only when the table
 * number changed, from a copy loaded just then: lines another waiter added
 * since the list was loaded are kept.
 */
class BillingListScreen : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(BillingListScreen)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(PendingBillsModel *bills READ bills CONSTANT)
    Q_PROPERTY(bool kotDialogOpen READ kotDialogOpen NOTIFY kotDialogChanged)
    /** The table-number field of the print dialog. */
    Q_PROPERTY(QString kotTableNo READ kotTableNo WRITE setKotTableNo NOTIFY kotDialogChanged)
    /** The dialog offers "58mm" and "80mm": no KOT size is stored yet. */
    Q_PROPERTY(bool kotSizeChoices READ kotSizeChoices NOTIFY kotDialogChanged)

public:
    enum class Status {
        Loading, ///< a request is under way: the progress indicator
        Ready,   ///< the bills (or "No bills are pending")
        Failed,  ///< the list could not be loaded: "Retry"
    };
    Q_ENUM(Status)

    static const QString refreshed;
    static const QString notRefreshed;

    /** Uses the process's backend client. */
    explicit BillingListScreen(QObject *parent = nullptr);
    explicit BillingListScreen(ApiV1Service api, QObject *parent = nullptr);
    ~BillingListScreen() override;

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] PendingBillsModel *bills() { return &m_bills; }
    [[nodiscard]] BillingCubit &cubit() { return m_cubit; }
    [[nodiscard]] bool kotDialogOpen() const { return m_kotBill != nullptr; }
    [[nodiscard]] QString kotTableNo() const { return m_kotTableNo; }
    void setKotTableNo(const QString &text);
    [[nodiscard]] bool kotSizeChoices() const { return m_kotSizeChoices; }

    /** Loads the list again. */
    Q_INVOKABLE void refreshPage();
    /** The refresh icon: loads the list, then says whether it came. */
    Q_INVOKABLE void _onRefresh();
    /** The same, awaitable: true when the fresh list arrived. */
    QCoro::Task<bool> refresh();
    /** Loads the list; true when it arrived. */
    QCoro::Task<bool> load();

    /** A tap on a tile: the checkout of that bill. */
    Q_INVOKABLE void openCheckout(const QString &kotId);
    /** "Edit": the sale screen with the bill's lines, kotId and table; the list reloads after. */
    Q_INVOKABLE void edit(const QString &kotId);
    QCoro::Task<> editTask(QString kotId);
    /** A confirmed delete: the PIN when the lock is on, then the request. */
    Q_INVOKABLE void deleteBill(const QString &kotId);
    /** The same, awaitable: true when the backend took the delete. */
    QCoro::Task<bool> deleteBillTask(QString kotId);
    /** The bills as last loaded, drawn afresh (a delete that was not confirmed). */
    Q_INVOKABLE void redraw();
    /** Back: home, with nothing behind it. */
    Q_INVOKABLE void goBack();

    /** The print icon: the KOT print dialog for the bill. */
    Q_INVOKABLE void _showNewDialog(const QString &kotId);
    /** The dialog's entry "58mm" or "80mm": stores the size ("57mm" for "58mm") and prints. */
    Q_INVOKABLE void chooseKotSize(const QString &entry);
    /** Enter in the table-number field: prints at the stored size (none stored: no print). */
    Q_INVOKABLE void submitKotDialog();
    /** What both run: true when the dialog closed. */
    QCoro::Task<bool> printFromDialog(std::optional<QString> size);
    /** The dialog closed without printing. */
    Q_INVOKABLE void closeKotDialog();

    /** Prints the KOT of `kotId` at 80 mm or 57 mm with `tableNo` on it. */
    QCoro::Task<tavlo::documents::KotPrintResult> _view80mmPdf(QString kotId, QString tableNo);
    QCoro::Task<tavlo::documents::KotPrintResult> _view57mmPdf(QString kotId, QString tableNo);

Q_SIGNALS:
    void statusChanged();
    void kotDialogChanged();
    /** A KOT print started from the dialog ended; `marked` when its lines are marked printed. */
    void kotPrinted(bool delivered, bool marked);

protected:
    void opened() override;

private:
    void onCubitState();
    void setStatus(Status status);
    void showLoadedList();
    /**
     * The bill's table set to `tableNo` on a copy of it loaded now, sent as an
     * update. Nothing is sent when the bill is no longer pending.
     */
    QCoro::Task<> updateTableNo(QString kotId, QString tableNo);

    ApiV1Service m_api;
    BillingCubit m_cubit;
    PendingBillsModel m_bills;
    /** The list as last loaded; shown again when a delete did not go through. */
    QList<std::shared_ptr<Order>> m_loaded;
    Status m_status = Status::Loading;
    /** Loads under way. */
    int m_loads = 0;
    /** Writes the backend took (BillingSuccess states seen). */
    int m_accepted = 0;
    std::shared_ptr<Order> m_kotBill;
    QString m_kotTableNo;
    bool m_kotSizeChoices = false;
};
