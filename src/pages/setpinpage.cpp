#include "setpinpage.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "services/pinservice.h"

#include <QPointer>

namespace {

GlobalServices &globals()
{
    return locator().get<GlobalServices>();
}

} // namespace

SetPinPage::SetPinPage(QObject *parent) : QObject(parent) {}

void SetPinPage::setChangeMode(bool on)
{
    if (m_changeMode == on)
        return;
    m_changeMode = on;
    Q_EMIT changeModeChanged();
}

QString SetPinPage::submitLabel() const
{
    return m_changeMode ? QStringLiteral("CHANGE PIN") : QStringLiteral("SET PIN");
}

QString SetPinPage::rowError(const QString &text, bool touched)
{
    return touched && text.size() < 6 ? QStringLiteral("Invalid pin") : QString();
}

void SetPinPage::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SetPinPage::setDeleteDialogOpen(bool open)
{
    if (m_deleteDialogOpen == open)
        return;
    m_deleteDialogOpen = open;
    Q_EMIT deleteDialogOpenChanged();
}

void SetPinPage::closePage()
{
    globals().navigator()->pop();
}

void SetPinPage::submit()
{
    if (!m_busy)
        submitTask();
}

QCoro::Task<> SetPinPage::submitTask()
{
    QPointer<SetPinPage> self(this);
    const QString oldPin = m_oldPin.trimmed();
    const QString newPin = m_newPin.trimmed();
    const QString confirmPin = m_confirmPin.trimmed();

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

    setBusy(true);
    const bool changeMode = m_changeMode;
    const bool saved = changeMode ? co_await PinService().changePin(oldPin, newPin)
                                  : co_await PinService().setPin(newPin);
    if (!self)
        co_return;
    setBusy(false);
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
    if (!m_busy)
        deletePinTask(digits.trimmed());
}

QCoro::Task<> SetPinPage::deletePinTask(QString digits)
{
    QPointer<SetPinPage> self(this);
    setBusy(true);
    const std::optional<bool> verified = co_await PinService().verifyPin(digits);
    if (!self)
        co_return;
    if (!verified) {
        setBusy(false);
        co_return; // the request failed; the dialog stays
    }
    if (!*verified) {
        setBusy(false);
        globals().errorSnackBar(QStringLiteral("Incorrect pin"));
        closeDeleteDialog();
        co_return;
    }
    const bool deleted = co_await PinService().deletePin(digits);
    if (!self)
        co_return;
    setBusy(false);
    if (!deleted) {
        globals().errorSnackBar(QStringLiteral("pin is not deleted"));
        co_return;
    }
    globals().successSnackBar(QStringLiteral("Pin lock has deleted."));
    closeDeleteDialog();
    closePage();
}
