#include "defaultpreferences.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "net/apiv1service.h"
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

bool DefaultPreferences::scaleLabels() const
{
    return store().scaleLabelFormat().enabled;
}

QString DefaultPreferences::scaleLabelPrefix() const
{
    return store().scaleLabelFormat().prefix;
}

int DefaultPreferences::scaleLabelItemDigits() const
{
    return store().scaleLabelFormat().itemDigits;
}

bool DefaultPreferences::scaleLabelPrice() const
{
    return store().scaleLabelFormat().value == ScaleLabelFormat::Value::Price;
}

void DefaultPreferences::editScaleLabelFormat(const std::function<void(ScaleLabelFormat &)> &edit)
{
    ScaleLabelFormat format = store().scaleLabelFormat();
    edit(format);
    store().setScaleLabelFormat(format);
    Q_EMIT changed();
}

void DefaultPreferences::setScaleLabels(bool on)
{
    editScaleLabelFormat([on](ScaleLabelFormat &f) { f.enabled = on; });
}

void DefaultPreferences::setScaleLabelPrefix(const QString &prefix)
{
    editScaleLabelFormat([&prefix](ScaleLabelFormat &f) { f.prefix = prefix; });
}

void DefaultPreferences::setScaleLabelItemDigits(int digits)
{
    editScaleLabelFormat([digits](ScaleLabelFormat &f) { f.itemDigits = digits; });
}

void DefaultPreferences::setScaleLabelPrice(bool price)
{
    editScaleLabelFormat([price](ScaleLabelFormat &f) {
        f.value = price ? ScaleLabelFormat::Value::Price : ScaleLabelFormat::Value::Weight;
    });
}

QString DefaultPreferences::scaleLabelExample() const
{
    const ScaleLabelFormat format = store().scaleLabelFormat();
    // Item 1234 and 750 g (or 45.00), padded to the chosen widths.
    const bool price = format.value == ScaleLabelFormat::Value::Price;
    const QString item = QStringLiteral("1234").rightJustified(format.itemDigits, QLatin1Char('0'));
    const QString value =
        QString::number(price ? 4500 : 750).rightJustified(format.valueDigits(), QLatin1Char('0'));
    const QString twelve = format.prefix + item + value;
    const int check = ean13CheckDigit(twelve).value_or(0);
    return QStringLiteral("%1 %2 %3 %4: item %2, %5")
        .arg(format.prefix, item, value, QString::number(check),
             price ? QStringLiteral("price ₹45.00") : QStringLiteral("0.750 kg"));
}

QStringList DefaultPreferences::scaleLabelPrefixes()
{
    QStringList prefixes;
    for (int p = 20; p <= 29; ++p)
        prefixes.append(QString::number(p));
    return prefixes;
}

QList<int> DefaultPreferences::scaleLabelItemDigitChoices()
{
    QList<int> choices;
    for (int d = ScaleLabelFormat::minItemDigits; d <= ScaleLabelFormat::maxItemDigits; ++d)
        choices.append(d);
    return choices;
}

void DefaultPreferences::openPinLock()
{
    launch(openPinLockTask());
}

QCoro::Task<> DefaultPreferences::openPinLockTask()
{
    if (busy())
        co_return;
    std::optional<bool> pinSet;
    {
        const BusyScope busyScope(this);
        pinSet = co_await guarded(PinService().pinStatus());
    }
    if (!pinSet)
        co_return; // the failure was said in a snackbar already
    setPinState(*pinSet ? PinState::Set : PinState::NotSet);
    co_await guarded(navigator().pushNamedForResult(Routes::setPin, *pinSet));
    co_await refreshPinState();
}

void DefaultPreferences::opened()
{
    load();
    launch(refreshPinState());
}

QCoro::Task<> DefaultPreferences::refreshPinState()
{
    const std::optional<bool> pinSet =
        co_await guarded(PinService(ApiV1Service().background()).pinStatus());
    if (pinSet)
        setPinState(*pinSet ? PinState::Set : PinState::NotSet);
}

void DefaultPreferences::setPinState(PinState state)
{
    assign(m_pinState, state, &DefaultPreferences::pinStateChanged);
}

QString DefaultPreferences::pinLockText() const
{
    switch (m_pinState) {
    case PinState::Set:
        return QStringLiteral("A PIN is set: edits, deletions and these preferences ask for it");
    case PinState::NotSet:
        return QStringLiteral(
            "No PIN is set: set one to protect edits, deletions and these preferences");
    case PinState::Unknown:
        break;
    }
    return QStringLiteral("Set, change or remove the six-digit PIN that protects edits, "
                          "deletions and these preferences");
}

QString DefaultPreferences::pinLockAction() const
{
    switch (m_pinState) {
    case PinState::Set:
        return QStringLiteral("Change");
    case PinState::NotSet:
        return QStringLiteral("Set PIN");
    case PinState::Unknown:
        break;
    }
    return QStringLiteral("Open");
}
