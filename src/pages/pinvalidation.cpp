/*
 * Runs one lock check at a time and turns its outcome into a yes or no. guard() either waits for
 * the signal of a check under way or creates one and runs checkOnce(), which reads the lock status
 * and, if needed, pushes the dialog. In the dialog, verify() or close() pops it with a value, and
 * that value resumes showPinDialog().
 */
#include "pinvalidation.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/logging.h"
#include "services/pinservice.h"

#include <QCoroSignal>
#include <QPointer>

namespace {

/** One protection check under way; later requests wait for its result. */
class SharedCheck final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished(bool unlocked);
};

/** The check under way, if any. It lives on the navigator, so it goes with the stack. */
QPointer<SharedCheck> &pendingCheck()
{
    static QPointer<SharedCheck> pending;
    return pending;
}

} // namespace

PinValidation::PinValidation(QObject *parent) : PageObject(parent) {}

QCoro::Task<std::optional<bool>> PinValidation::showPinDialog()
{
    const QVariant result =
        co_await navigator().pushSheetForResult(QString::fromLatin1(dialogName));
    // An invalid variant is what close() pops with. It stays distinct from false, which means a
    // wrong PIN was entered.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

QCoro::Task<bool> PinValidation::guard()
{
    if (SharedCheck *pending = pendingCheck()) {
        const bool unlocked = co_await qCoro(pending, &SharedCheck::finished);
        co_return unlocked;
    }
    // The navigator owns the check and may be destroyed during the await below, so the pointer
    // must be one that turns null by itself.
    const QPointer<SharedCheck> check = new SharedCheck(&navigator());
    pendingCheck() = check;
    const bool unlocked = co_await checkOnce();
    if (check) {
        // Cleared before the signal: a waiter that resumes inside the emit and calls guard() again
        // then starts a new check instead of waiting for a signal that has already gone out.
        pendingCheck() = nullptr;
        Q_EMIT check->finished(unlocked);
        check->deleteLater();
    }
    co_return unlocked;
}

QCoro::Task<bool> PinValidation::checkOnce()
{
    const std::optional<bool> locked = co_await PinService().pinStatus();
    // A status that could not be read refuses the action, the same as a wrong PIN.
    if (!locked)
        co_return false;
    if (!*locked)
        co_return true;
    const std::optional<bool> unlocked = co_await showPinDialog();
    co_return unlocked.value_or(false);
}

void PinValidation::verify(const QString &digits)
{
    if (busy())
        return;
    launch(verifyTask(digits.trimmed()));
}

QCoro::Task<> PinValidation::verifyTask(QString digits)
{
    std::optional<bool> verified;
    {
        const BusyScope busy(this);
        verified = co_await guarded(PinService().verifyPin(digits));
    }
    if (!verified)
        co_return; // the request failed: the prompt stays open
    // The digits are cleared after a right and a wrong PIN alike, but kept when the request
    // failed, so that "Verify" can be tapped again.
    Q_EMIT cleared();
    if (*verified) {
        finish(true);
    } else {
        finish(false);
        globals().errorSnackBar(QStringLiteral("Incorrect pin"));
    }
}

void PinValidation::close()
{
    Q_EMIT cleared();
    finish(QVariant());
}

void PinValidation::finish(const QVariant &result)
{
    Navigator &nav = navigator();
    // The prompt may already have gone while the PIN was being checked; without this test the pop
    // would close whatever page is on top.
    if (nav.currentRoute() == QLatin1String(dialogName))
        nav.pop(result);
}

#include "pinvalidation.moc"
