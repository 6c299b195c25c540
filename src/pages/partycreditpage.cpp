/*
 * Shows one party's ledger and lets the user add, edit and delete entries or send a payment
 * reminder. The cubit holds the ledger: its state changes arrive in stateChanged(), which copies
 * them into the entries, the balance and the status that the view reads. Each user action launches
 * a coroutine, and the values it needs after a wait are checked or copied first. Adding and
 * confirming an edit share the busy flag, so neither starts while the other is saving. The
 * arguments have to be set before the page opens, because opened() builds the cubit from their
 * kind.
 */
#include "partycreditpage.h"

#include "app/appconfig.h"
#include "app/globalservices.h"
#include "core/delays.h"
#include "core/locator.h"
#include "core/logging.h"
#include "documents/paymentreminder.h"
#include "models/ledger.h"
#include "models/user.h"
#include "pages/pinvalidation.h"
#include "platform/urllauncher.h"
#include "services/userservice.h"

#include <QCoroTimer>

PartyCreditPage::PartyCreditPage(QObject *parent) : PageObject(parent) {}

void PartyCreditPage::setArguments(const QVariant &arguments)
{
    if (!arguments.canConvert<ScreenArguments>() || m_cubit)
        return; // the party of an open ledger does not change
    m_args = arguments.value<ScreenArguments>();
    Q_EMIT argumentsChanged();
}

void PartyCreditPage::opened()
{
    m_cubit = new SpecificPartyCubit(m_args.kind(), this);
    // Connected before load() starts, so that a state published during the load already reaches
    // the page.
    connect(m_cubit, &SpecificPartyCubit::stateChanged, this, &PartyCreditPage::stateChanged);
    launch(load());
    launch(loadUser());
}

QCoro::Task<> PartyCreditPage::load()
{
    // Without an id there is nothing to ask the cubit for, so the failure is set here directly.
    // Retry ends here again, since the arguments are fixed once the cubit exists.
    if (m_args.partyId.isEmpty()) {
        setStatus(Status::Failed, QStringLiteral("No party to show"));
        co_return;
    }
    // The entries and the balance are not taken from this await; they come through stateChanged().
    co_await guarded(m_cubit->getInitialHistory(m_args.partyId));
}

QCoro::Task<> PartyCreditPage::loadUser()
{
    const ApiResponse response = co_await guarded(UserService().me());
    // A failure stays silent here: the name is needed only for the reminder, and
    // sendReminderTask() loads it again when it is still unset.
    if (!response.isSuccess() || !response.body.is_object() || !response.body.contains("user"))
        co_return;
    if (const auto user = User::fromMap(response.body["user"]); user && user->businessName)
        m_businessName = *user->businessName;
}

// Turns a Task<bool> into the Task<> that launch() takes and drops the result, which the task has
// already shown to the user. It needs no guarded(), as nothing touches the page after the await.
QCoro::Task<> PartyCreditPage::quietly(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

void PartyCreditPage::retry()
{
    if (m_status == Status::Failed && m_cubit)
        launch(load());
}

void PartyCreditPage::setStatus(Status status, const QString &error)
{
    // Status and error share one signal, so a new message under an unchanged status still has to
    // notify.
    if (m_status == status && m_loadError == error)
        return;
    m_status = status;
    m_loadError = error;
    Q_EMIT statusChanged();
}

void PartyCreditPage::setBalance(std::optional<double> balance)
{
    // An unset balance differs from 0: going from unset to 0.0 emits the signal and makes the
    // balance line appear, while 0.0 to 0.0 does nothing.
    if (m_balance == balance)
        return;
    m_balance = balance;
    Q_EMIT balanceChanged();
}

void PartyCreditPage::stateChanged()
{
    const SpecificPartyState &state = m_cubit->state();
    if (std::holds_alternative<SpecificPartyLoading>(state)) {
        setStatus(Status::Loading);
    } else if (const auto *render = std::get_if<SpecificPartyListRender>(&state)) {
        // Entries and balance are filled before the status turns Ready, so whoever reacts to
        // statusChanged already reads the new ledger. A party without a balance counts as 0.
        m_entries.setEntries(render->entries);
        setBalance(render->partyDetails.balance.value_or(0));
        setStatus(Status::Ready);
    } else if (const auto *error = std::get_if<SpecificPartyError>(&state)) {
        // Only a failed load takes the ledger off the screen. Any other error leaves status and
        // balance alone and is shown as a snack bar, unless it is marked as reported already.
        if (error->loadFailed) {
            // Nothing current to show: no entries, no balance, the error and "Retry".
            setBalance(std::nullopt);
            setStatus(Status::Failed, error->message);
        } else if (!error->reported) {
            globals().errorSnackBar(error->message);
        }
    }
}

// Label, amount and advance flag all come from ledger::balanceLine() on the same value, so they
// agree with each other. While no balance is loaded, the texts are empty and the flag is false.
QString PartyCreditPage::balanceLabel() const
{
    return m_balance ? ledger::balanceLine(*m_balance).label : QString();
}

QString PartyCreditPage::balanceAmount() const
{
    return m_balance ? ledger::balanceLine(*m_balance).amountText : QString();
}

bool PartyCreditPage::balanceAdvance() const
{
    return m_balance && ledger::balanceLine(*m_balance).advance;
}

// Tests the rounded balance, so an amount that rounds to 0 offers no reminder.
bool PartyCreditPage::canRemind() const
{
    // Only a customer who owes money gets a "please pay" message.
    return m_args.kind() == PartyKind::customer && m_balance &&
           ledger::balanceLine(*m_balance).rounded > 0;
}

void PartyCreditPage::setAmountText(const QString &text)
{
    // A changed text drops the error that belonged to the old one; writing the same text again
    // keeps it.
    if (assign(m_amountText, text, &PartyCreditPage::amountTextChanged))
        setAmountError({});
}

void PartyCreditPage::setAmountError(const QString &error)
{
    assign(m_amountError, error, &PartyCreditPage::amountErrorChanged);
}

void PartyCreditPage::setEditAmountText(const QString &text)
{
    if (assign(m_editAmountText, text, &PartyCreditPage::editAmountTextChanged))
        setEditAmountError({});
}

void PartyCreditPage::setEditAmountError(const QString &error)
{
    assign(m_editAmountError, error, &PartyCreditPage::editAmountErrorChanged);
}

void PartyCreditPage::openSheet(const QString &mode)
{
    // The mode is set before the sheet is asked to open, so it opens with the right one. Only the
    // error is reset: an amount typed earlier and not stored is still there.
    assign(m_sheetMode, mode, &PartyCreditPage::sheetModeChanged);
    setAmountError({});
    Q_EMIT addSheetRequested();
}

void PartyCreditPage::openReceived()
{
    openSheet(QStringLiteral("Settle"));
}

void PartyCreditPage::openGiven()
{
    openSheet(QStringLiteral("Credit"));
}

void PartyCreditPage::confirmAdd()
{
    launch(quietly(confirmAddTask()));
}

QCoro::Task<bool> PartyCreditPage::confirmAddTask()
{
    // There is no await between this check and the BusyScope below, so two quick taps cannot both
    // get through and post the entry twice.
    if (busy() || !m_cubit)
        co_return false;
    QString why;
    const auto amount = ledger::parseAmount(m_amountText, &why);
    if (!amount) {
        setAmountError(why);
        co_return false; // the sheet stays open
    }
    const BusyScope busy(this);
    Party entry;
    // Here _id carries the party's id, not the id of an entry.
    entry._id = m_args.partyId;
    entry.modeOfPayment = m_sheetMode;
    entry.total = *amount;
    entry.createdAt = tavlo::DateTime::now();
    // Read before the await, because openSheet() can change the mode while the save runs and the
    // message must match what was stored.
    const bool received = m_sheetMode == QLatin1String("Settle");
    const bool stored = co_await guarded(m_cubit->updateHistory(entry));
    // The typed amount is kept on failure, so the user can confirm again without retyping it.
    if (!stored) {
        setAmountError(QStringLiteral("Not saved. Check the connection and confirm again."));
        co_return false;
    }
    // Stored: the text goes only now, with the sheet.
    m_amountText.clear();
    Q_EMIT amountTextChanged();
    Q_EMIT addSheetDone();
    globals().successSnackBar(received ? QStringLiteral("Payment received saved")
                                       : QStringLiteral("Credit given saved"));
    co_return true;
}

void PartyCreditPage::longPressEntry(int row)
{
    const Order *entry = m_entries.at(row);
    if (!entry)
        return;
    if (!ledger::isPureCreditEntry(*entry)) {
        globals().infoSnackBar(QStringLiteral("You cannot edit sale order"));
        return;
    }
    Q_EMIT entryMenuRequested(row);
}

void PartyCreditPage::editEntry(int row)
{
    launch(editEntryTask(row));
}

QCoro::Task<> PartyCreditPage::editEntryTask(int row)
{
    const Order *listed = m_entries.at(row);
    if (!listed || !ledger::isPureCreditEntry(*listed))
        co_return;
    // Copied before the PIN prompt: a load that finishes during the wait replaces the model's
    // entries, and the pointer may then no longer be valid.
    const QString entryId = listed->_id.value_or(QString());
    const QString total = listed->total.value_or(QString());
    const bool confirmed = co_await guarded(PinValidation::guard());
    if (!confirmed)
        co_return; // not confirmed: nothing happens
    Q_EMIT entryMenuDone();
    // Written only after the PIN is confirmed, so a refused prompt leaves the previous edit state
    // untouched.
    m_editEntryId = entryId;
    m_editAmountText = total;
    Q_EMIT editAmountTextChanged();
    setEditAmountError({});
    Q_EMIT editSheetRequested();
}

void PartyCreditPage::confirmEdit()
{
    launch(quietly(confirmEditTask()));
}

QCoro::Task<bool> PartyCreditPage::confirmEditTask()
{
    // The id is empty until an edit has passed the PIN, and again after a stored change, so a
    // repeated confirm does nothing.
    if (busy() || !m_cubit || m_editEntryId.isEmpty())
        co_return false;
    QString why;
    const auto amount = ledger::parseAmount(m_editAmountText, &why);
    if (!amount) {
        setEditAmountError(why);
        co_return false;
    }
    const BusyScope busy(this);
    const bool stored =
        co_await guarded(m_cubit->updateAmount(m_editEntryId, *amount, m_args.partyId));
    // The entry id survives a failure, which lets the next confirm address the same entry.
    if (!stored) {
        setEditAmountError(QStringLiteral("Not saved. Check the connection and confirm again."));
        co_return false;
    }
    m_editEntryId.clear();
    Q_EMIT editSheetDone();
    globals().successSnackBar(QStringLiteral("Entry updated"));
    co_return true;
}

void PartyCreditPage::deleteEntry(int row)
{
    launch(deleteEntryTask(row));
}

QCoro::Task<> PartyCreditPage::deleteEntryTask(int row)
{
    const Order *listed = m_entries.at(row);
    if (!listed || !ledger::isPureCreditEntry(*listed) || !m_cubit)
        co_return;
    // Copied for the same reason as in editEntryTask(): the list can be replaced while the PIN is
    // asked for.
    const QString entryId = listed->_id.value_or(QString());
    const bool confirmed = co_await guarded(PinValidation::guard());
    // Unlike editing, a refused PIN closes the menu here and tells the user.
    if (!confirmed) {
        Q_EMIT entryMenuDone();
        globals().errorSnackBar(QStringLiteral("Incorrect pin"));
        co_return;
    }
    Q_EMIT entryMenuDone();
    const bool deleted = co_await guarded(m_cubit->deleteEntry(entryId, m_args.partyId));
    // Only success is announced here; an error that the cubit publishes is handled in
    // stateChanged().
    if (deleted)
        globals().successSnackBar(QStringLiteral("Entry deleted"));
}

void PartyCreditPage::sendReminder()
{
    launch(sendReminderTask());
}

QCoro::Task<> PartyCreditPage::sendReminderTask()
{
    if (!canRemind() || m_reminderPending)
        co_return;
    // Makes further taps return at the check above for as long as the delay runs.
    m_reminderPending = true;
    Q_EMIT reminderPendingChanged();
    co_await guarded(QCoro::sleepFor(Delays::paymentReminder));
    m_reminderPending = false;
    Q_EMIT reminderPendingChanged();
    if (!canRemind())
        co_return; // the balance was settled meanwhile
    if (!m_businessName)
        co_await guarded(loadUser()); // the first load has not answered (yet)
    if (!m_businessName) {
        qCWarning(lcPages) << "payment reminder: the shop's name could not be loaded";
        globals().errorSnackBar(QStringLiteral("Could not load the shop's name for the reminder"));
        co_return;
    }
    const QString message = tavlo::documents::paymentReminderText(*m_businessName, *m_balance);
    const auto link = tavlo::documents::paymentReminderLink(locator().get<AppConfig>().whatsAppBase,
                                                            m_args.phoneNumber, message);
    if (!link) {
        globals().errorSnackBar(
            QStringLiteral("The party's phone number is not a 10-digit number"));
        co_return;
    }
    UrlLauncher &launcher = locator().get<UrlLauncher>();
    // A link that cannot be opened is only logged; the user gets no message.
    if (!launcher.canLaunch(*link) || !launcher.launch(*link))
        qCWarning(lcPages) << "Could not launch" << link->toString();
}
