#include "pinvalidation.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "core/logging.h"
#include "services/pinservice.h"

#include <QPointer>

namespace {

Navigator &navigator()
{
    return *locator().get<GlobalServices>().navigator();
}

} // namespace

PinValidation::PinValidation(QObject *parent) : QObject(parent) {}

QCoro::Task<std::optional<bool>> PinValidation::showPinDialog()
{
    const QVariant result =
        co_await navigator().pushSheetForResult(QString::fromLatin1(dialogName));
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

QCoro::Task<bool> PinValidation::guard()
{
    const std::optional<bool> locked = co_await PinService().pinStatus();
    if (!locked)
        co_return false;
    if (!*locked)
        co_return true;
    const std::optional<bool> unlocked = co_await showPinDialog();
    co_return unlocked.value_or(false);
}

void PinValidation::verify(const QString &digits)
{
    if (m_busy)
        return;
    verifyTask(digits.trimmed());
}

QCoro::Task<> PinValidation::verifyTask(QString digits)
{
    QPointer<PinValidation> self(this);
    m_busy = true;
    Q_EMIT busyChanged();
    const std::optional<bool> verified = co_await PinService().verifyPin(digits);
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT busyChanged();
    if (!verified)
        co_return; // the request failed: the prompt stays open
    Q_EMIT cleared();
    if (*verified) {
        finish(true);
    } else {
        finish(false);
        locator().get<GlobalServices>().errorSnackBar(QStringLiteral("Incorrect pin"));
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
    if (nav.currentRoute() == QLatin1String(dialogName))
        nav.pop(result);
}
