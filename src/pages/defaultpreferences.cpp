#include "defaultpreferences.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "platform/preferences.h"
#include "services/pinservice.h"

DefaultPreferences::DefaultPreferences(QObject *parent) : PageObject(parent) {}

Preferences &DefaultPreferences::store() const
{
    return locator().get<Preferences>();
}

void DefaultPreferences::load()
{
    store().writeFlagDefaults();
    Q_EMIT changed();
}

bool DefaultPreferences::shareButton() const
{
    return store().shareButton();
}
bool DefaultPreferences::barcodeButton() const
{
    return store().barcodeButton();
}
bool DefaultPreferences::pendingOrders() const
{
    return store().pendingOrders();
}
QString DefaultPreferences::defaultBill() const
{
    return store().defaultBill().value_or(QString());
}
QString DefaultPreferences::kotSize() const
{
    return store().kotSize().value_or(QString());
}

void DefaultPreferences::setShareButton(bool on)
{
    store().setShareButton(on);
    Q_EMIT changed();
}

void DefaultPreferences::setBarcodeButton(bool on)
{
    store().setBarcodeButton(on);
    Q_EMIT changed();
}

void DefaultPreferences::setPendingOrders(bool on)
{
    store().setPendingOrders(on);
    Q_EMIT changed();
}

void DefaultPreferences::setDefaultBill(const QString &size)
{
    store().setDefaultBill(size);
    Q_EMIT changed();
}

void DefaultPreferences::setKotSize(const QString &size)
{
    store().setKotSize(size);
    Q_EMIT changed();
}

QStringList DefaultPreferences::billSizes()
{
    QStringList sizes;
    for (const char *size : Preferences::billSizes)
        sizes.append(QString::fromLatin1(size));
    return sizes;
}

QStringList DefaultPreferences::kotSizes()
{
    QStringList sizes;
    for (const char *size : Preferences::kotSizes)
        sizes.append(QString::fromLatin1(size));
    return sizes;
}

void DefaultPreferences::openPinLock()
{
    launch(openPinLockTask());
}

QCoro::Task<> DefaultPreferences::openPinLockTask()
{
    const std::optional<bool> pinSet = co_await guarded(PinService().pinStatus());
    if (!pinSet)
        co_return; // a refused request shows the backend's message already
    navigator().pushNamed(Routes::setPin, *pinSet);
}
