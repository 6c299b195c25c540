/*
 * Checks the typed PINs, sends them to the PIN service and closes the screen on success. The two
 * entry points, submit and delete, start their coroutine only while the page is not busy, and each
 * coroutine holds a BusyScope across its requests, so a second tap during a request does nothing.
 * Deleting first verifies the digits, then sends the same digits again to delete.
 */
#include "setpinpage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "services/pinservice.h"

SetPinPage::SetPinPage(QObject *parent) : PageObject(parent) {}

void SetPinPage::setChangeMode(bool on)
{
    assign(m_changeMode, on, &SetPinPage::changeModeChanged);
}

QString SetPinPage::submitLabel() const
{
    return m_changeMode ? QStringLiteral("CHANGE PIN") : QStringLiteral("SET PIN");
}

QString SetPinPage::rowError(const QString &text, bool touched)
{
    // An untouched row gets no message, so a fresh form shows no errors. Once touched, five
    // characters give the message and six clear it.
    return touched && text.size() < 6 ? QStringLiteral("Invalid pin") : QString();
}

void SetPinPage::setDeleteDialogOpen(bool open)
{
    assign(m_deleteDialogOpen, open, &SetPinPage::deleteDialogOpenChanged);
}

void SetPinPage::closePage()
{
    navigator().pop();
}

void SetPinPage::submit()
{
    if (!busy())
        launch(submitTask());
}

QCoro::Task<> SetPinPage::submitTask()
{
    const QString oldPin = m_oldPin.trimmed();
    const QString newPin = m_newPin.trimmed();
    const QString confirmPin = m_confirmPin.trimmed();

    // The old PIN counts only in change mode and just has to be non-empty; the six-character
    // minimum applies to the other two.
    const bool complete =
        newPin.size() >= 6 && confirmPin.size() >= 6 && (!m_changeMode || !oldPin.isEmpty());
    if (!complete) {
        globals().errorSnackBar(QStringLiteral("Invalid pin"));
        co_return;
    }
    if (newPin != confirmPin) {
        globals().errorSnackBar(QStringLiteral("Pin does not match"));
        co_return;
    }

    const BusyScope busy(this);
    // Copied before the wait because the property stays writable meanwhile; the success message
    // then matches the request that was sent.
    const bool changeMode = m_changeMode;
    bool saved = false;
    if (changeMode)
        saved = co_await guarded(PinService().changePin(oldPin, newPin));
    else
        saved = co_await guarded(PinService().setPin(newPin));
    if (!saved)
        co_return; // the backend's message is shown; the screen stays
    globals().successSnackBar(changeMode ? QStringLiteral("Pin lock has changed.")
                                         : QStringLiteral("Pin lock has activated."));
    closePage();
}

void SetPinPage::openDeleteDialog()
{
    setDeleteDialogOpen(true);
}

void SetPinPage::closeDeleteDialog()
{
    Q_EMIT deleteDigitsCleared();
    setDeleteDialogOpen(false);
}

void SetPinPage::deletePin(const QString &digits)
{
    if (!busy())
        launch(deletePinTask(digits.trimmed()));
}

// The digits are taken by value, so the coroutine owns them across its suspensions.
QCoro::Task<> SetPinPage::deletePinTask(QString digits)
{
    const BusyScope busy(this);
    const std::optional<bool> verified = co_await guarded(PinService().verifyPin(digits));
    if (!verified)
        co_return; // the request failed; the dialog stays
    if (!*verified) {
        globals().errorSnackBar(QStringLiteral("Incorrect pin"));
        closeDeleteDialog();
        co_return;
    }
    const bool deleted = co_await guarded(PinService().deletePin(digits));
    if (!deleted) {
        globals().errorSnackBar(QStringLiteral("pin is not deleted"));
        co_return;
    }
    globals().successSnackBar(QStringLiteral("Pin lock has deleted."));
    closeDeleteDialog();
    closePage();
}
