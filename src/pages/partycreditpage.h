#pragma once

#include "ledgerentriesmodel.h"
#include "models/partyargs.h"
#include "pageobject.h"
#include "state/partyledgercubit.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

/**
 * One party's credit ledger ("/party_credit"): the entries with the newest
 * at the bottom, the balance line, "Received" and "Given" to record a payment
 * or credit, Edit and Delete of pure credit entries behind the PIN, and the
 * WhatsApp payment reminder for a customer who owes money.
 *
 * An amount is posted only when it is above 0 with at most two decimals; it
 * stays in its sheet until the server stored it, and the outcome is said. A
 * failed load shows its error with "Retry"; the balance line shows only a
 * loaded balance.
 */
class PartyCreditPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PartyCreditPage)
    /** The route argument: `ScreenArguments`. */
    Q_PROPERTY(QVariant arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(QString name READ name NOTIFY argumentsChanged)
    Q_PROPERTY(QString phoneNumber READ phoneNumber NOTIFY argumentsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY statusChanged)
    Q_PROPERTY(LedgerEntriesModel *entries READ entries CONSTANT)
    /** A balance is loaded: the balance line shows it. */
    Q_PROPERTY(bool balanceShown READ balanceShown NOTIFY balanceChanged)
    /** "Balance Due" or "Balance Advance". */
    Q_PROPERTY(QString balanceLabel READ balanceLabel NOTIFY balanceChanged)
    /** "₹ 350.90" (due) or "0.50" (advance). */
    Q_PROPERTY(QString balanceAmount READ balanceAmount NOTIFY balanceChanged)
    Q_PROPERTY(bool balanceAdvance READ balanceAdvance NOTIFY balanceChanged)
    /** The reminder is offered: a customer whose balance is due. */
    Q_PROPERTY(bool canRemind READ canRemind NOTIFY balanceChanged)
    /** A reminder was asked for and opens shortly. */
    Q_PROPERTY(bool reminderPending READ reminderPending NOTIFY reminderPendingChanged)
    /** The add sheet's mode: "Settle" ("Received") or "Credit" ("Given"). */
    Q_PROPERTY(QString sheetMode READ sheetMode NOTIFY sheetModeChanged)
    /** The add sheet's text; it stays until an entry was stored from it. */
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY amountErrorChanged)
    Q_PROPERTY(QString editAmountText READ editAmountText WRITE setEditAmountText NOTIFY
                   editAmountTextChanged)
    Q_PROPERTY(QString editAmountError READ editAmountError NOTIFY editAmountErrorChanged)

public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit PartyCreditPage(QObject *parent = nullptr);

    [[nodiscard]] QVariant arguments() const { return QVariant::fromValue(m_args); }
    void setArguments(const QVariant &arguments);
    [[nodiscard]] QString name() const { return m_args.name; }
    [[nodiscard]] QString phoneNumber() const { return m_args.phoneNumber; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] LedgerEntriesModel *entries() { return &m_entries; }
    [[nodiscard]] bool balanceShown() const { return m_balance.has_value(); }
    [[nodiscard]] QString balanceLabel() const;
    [[nodiscard]] QString balanceAmount() const;
    [[nodiscard]] bool balanceAdvance() const;
    [[nodiscard]] bool canRemind() const;
    [[nodiscard]] bool reminderPending() const { return m_reminderPending; }
    [[nodiscard]] QString sheetMode() const { return m_sheetMode; }
    [[nodiscard]] QString amountText() const { return m_amountText; }
    void setAmountText(const QString &text);
    [[nodiscard]] QString amountError() const { return m_amountError; }
    [[nodiscard]] QString editAmountText() const { return m_editAmountText; }
    void setEditAmountText(const QString &text);
    [[nodiscard]] QString editAmountError() const { return m_editAmountError; }
    [[nodiscard]] SpecificPartyCubit &cubit() { return *m_cubit; }

    /** "Received": the add sheet for a payment received ("Settle"). */
    Q_INVOKABLE void openReceived();
    /** "Given": the add sheet for credit given ("Credit"). */
    Q_INVOKABLE void openGiven();
    /** The add sheet's "Confirm". */
    Q_INVOKABLE void confirmAdd();
    /** A long press on an entry: the menu for a pure credit entry, else a note. */
    Q_INVOKABLE void longPressEntry(int row);
    /** "Edit" in an entry's menu: behind the PIN, then the edit sheet. */
    Q_INVOKABLE void editEntry(int row);
    /** The edit sheet's "Confirm". */
    Q_INVOKABLE void confirmEdit();
    /** "Delete" in an entry's menu: behind the PIN. */
    Q_INVOKABLE void deleteEntry(int row);
    /** The WhatsApp icon: the reminder opens after `Delays::paymentReminder`. */
    Q_INVOKABLE void sendReminder();
    /** "Retry" after a failed load. */
    Q_INVOKABLE void retry();

    QCoro::Task<bool> confirmAddTask();
    QCoro::Task<> editEntryTask(int row);
    QCoro::Task<bool> confirmEditTask();
    QCoro::Task<> deleteEntryTask(int row);
    QCoro::Task<> sendReminderTask();

Q_SIGNALS:
    void argumentsChanged();
    void statusChanged();
    void balanceChanged();
    void reminderPendingChanged();
    void sheetModeChanged();
    void amountTextChanged();
    void amountErrorChanged();
    void editAmountTextChanged();
    void editAmountErrorChanged();
    /** The add sheet is to open, and to close once its entry was stored. */
    void addSheetRequested();
    void addSheetDone();
    /** The Edit / Delete menu of an entry is to open, and to close. */
    void entryMenuRequested(int row);
    void entryMenuDone();
    /** The edit sheet is to open, and to close once the change was stored. */
    void editSheetRequested();
    void editSheetDone();

protected:
    void opened() override;

private:
    void stateChanged();
    void setStatus(Status status, const QString &error = {});
    void setBalance(std::optional<double> balance);
    void openSheet(const QString &mode);
    void setAmountError(const QString &error);
    void setEditAmountError(const QString &error);
    QCoro::Task<> load();
    QCoro::Task<> loadUser();
    QCoro::Task<> quietly(QCoro::Task<bool> task);

    ScreenArguments m_args;
    SpecificPartyCubit *m_cubit = nullptr;
    LedgerEntriesModel m_entries;
    Status m_status = Status::Loading;
    QString m_loadError;
    std::optional<double> m_balance;
    std::optional<QString> m_businessName;
    bool m_reminderPending = false;
    QString m_sheetMode = QStringLiteral("Settle");
    QString m_amountText;
    QString m_amountError;
    /** The entry the edit sheet changes. */
    QString m_editEntryId;
    QString m_editAmountText;
    QString m_editAmountError;
};
