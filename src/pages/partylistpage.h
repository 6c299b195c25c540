#pragma once

#include "pageobject.h"
#include "partylistmodel.h"
#include "partysuggestions.h"
#include "state/pagedlistmodel.h"
#include "state/partycubit.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * "Party": the customers and suppliers in two tabs with their balances, a
 * type-ahead search, and the add button. A tap on a party opens its credit
 * ledger; a long press offers Edit and Delete behind the PIN. A failed load
 * shows its error with "Retry" instead of a spinner that never ends.
 */
class PartyListPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PartyListPage)
    /** 0 Customer, 1 Supplier. */
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY statusChanged)
    Q_PROPERTY(PartyListModel *customers READ customers CONSTANT)
    Q_PROPERTY(PartyListModel *suppliers READ suppliers CONSTANT)
    /** What the search field shows when the page sets it (a chosen suggestion's name). */
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    /** The suggestions of the search text (role "name"). */
    Q_PROPERTY(PagedListModelBase *suggestions READ suggestions CONSTANT)

public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit PartyListPage(QObject *parent = nullptr);
    ~PartyListPage() override;

    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] PartyListModel *customers() { return &m_customers; }
    [[nodiscard]] PartyListModel *suppliers() { return &m_suppliers; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    [[nodiscard]] PagedListModelBase *suggestions() const;
    [[nodiscard]] PartyCubit &cubit() { return m_cubit; }

    /** The search field changed: suggestions follow `Delays::typeAhead` after the last change. */
    Q_INVOKABLE void searchEdited(const QString &text);
    /** A suggestion was chosen: its name goes into the field and its ledger opens. */
    Q_INVOKABLE void chooseSuggestion(int row);
    /** A tap on a row of a tab: the party's ledger; the lists reload when it closes. */
    Q_INVOKABLE void openParty(int kindIndex, int row);
    /** The add button: a new party of the selected tab's kind. */
    Q_INVOKABLE void addParty();
    /** "Edit" in a row's menu: behind the PIN; the menu closes when the editor has closed. */
    Q_INVOKABLE void editParty(int kindIndex, int row);
    /** "Delete" in a row's menu: behind the PIN; the menu closes at once. */
    Q_INVOKABLE void deleteParty(int kindIndex, int row);
    /** "Retry" after a failed load. */
    Q_INVOKABLE void retry();

    QCoro::Task<> openPartyTask(int kindIndex, int row);
    QCoro::Task<> addPartyTask();
    QCoro::Task<> editPartyTask(int kindIndex, int row);
    QCoro::Task<> deletePartyTask(int kindIndex, int row);

Q_SIGNALS:
    void selectedTabChanged();
    void statusChanged();
    void searchTextChanged();
    /** The Edit / Delete menu of a row is to close. */
    void partyMenuDone();

protected:
    void opened() override;

private:
    void stateChanged();
    void setStatus(Status status, const QString &error = {});
    [[nodiscard]] const Party *partyAt(int kindIndex, int row) const;
    QCoro::Task<> ledgerOf(Party party, int kindIndex);
    QCoro::Task<> reload();

    PartyCubit m_cubit;
    PartyListModel m_customers;
    PartyListModel m_suppliers;
    PartySuggestions m_suggestions;
    QString m_searchText;
    int m_selectedTab = 0;
    Status m_status = Status::Loading;
    QString m_loadError;
};
