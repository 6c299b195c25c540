/*
 * Connects the preferences screen to the stored settings. Getters read the store each time, apart
 * from the UPI id, the PIN state and the test-page flag, which are members; setters write to the
 * store and then emit the shared changed signal, which makes the bound properties read again. The
 * scale label and the printer are stored as whole structures, so their setters go through an edit
 * helper that reads, changes and writes back. The PIN row and the test page are coroutines started
 * with launch, each with a guard against a second start.
 */
#include "defaultpreferences.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "documents/documentdelivery.h"
#include "documents/upipayment.h"
#include "net/apiv1service.h"
#include "platform/preferences.h"
#include "services/pinservice.h"

#include <array>

DefaultPreferences::DefaultPreferences(QObject *parent) : PageObject(parent) {}

// Looked up on each call, so the page holds no pointer to the store. The reference is writable
// although the method is const.
Preferences &DefaultPreferences::store() const
{
    return locator().get<Preferences>();
}

void DefaultPreferences::load()
{
    // The defaults are written before changed is emitted, so the switches read flags that exist.
    store().writeFlagDefaults();
    m_upiId = store().upiId();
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
    // An unset size becomes an empty string, since the property has no other way to show "not
    // chosen".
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

// Changes one field and leaves the others as stored. The edit runs before this returns, so callers
// may capture their arguments by reference. The signal follows even when the store drops an
// invalid format, which lets the screen go back to the stored values.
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

// Builds a full sample label. With prefix 20 and five item digits, 750 g gives 20 + 01234 + 00750,
// whose check digit is 4; in price mode 4500 paise gives 20 + 01234 + 04500 and check digit 1.
QString DefaultPreferences::scaleLabelExample() const
{
    const ScaleLabelFormat format = store().scaleLabelFormat();
    // Item 1234 and 750 g (or 45.00), padded to the chosen widths.
    const bool price = format.value == ScaleLabelFormat::Value::Price;
    // Zeros are added on the left: four digits keep 1234, six give 001234.
    const QString item = QStringLiteral("1234").rightJustified(format.itemDigits, QLatin1Char('0'));
    const QString value =
        QString::number(price ? 4500 : 750).rightJustified(format.valueDigits(), QLatin1Char('0'));
    const QString twelve = format.prefix + item + value;
    const int check = ean13CheckDigit(twelve).value_or(0);
    // The arguments go in as one call, so they are replaced in a single pass; %2 appears twice
    // because the item code is shown again in the explanation.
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
    // A second tap while the status request is running is ignored.
    if (busy())
        co_return;
    std::optional<bool> pinSet;
    {
        // The scope ends with the request. If it lasted to the end of the coroutine, the page
        // would stay busy for as long as the PIN screen is open.
        const BusyScope busyScope(this);
        pinSet = co_await guarded(PinService().pinStatus());
    }
    if (!pinSet)
        co_return; // the failure was said in a snackbar already
    setPinState(*pinSet ? PinState::Set : PinState::NotSet);
    // The known status is handed to the PIN screen, and the wait lasts until that screen closes.
    co_await guarded(navigator().pushNamedForResult(Routes::setPin, *pinSet));
    // Asked again whatever the screen returned, because the PIN may have been set or removed
    // there.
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
    // Without an answer the former state stays, so a failed request does not turn a known state
    // into Unknown.
    if (pinSet)
        setPinState(*pinSet ? PinState::Set : PinState::NotSet);
}

void DefaultPreferences::setPinState(PinState state)
{
    assign(m_pinState, state, &DefaultPreferences::pinStateChanged);
}

QString DefaultPreferences::pinLockText() const
{
    // Unknown leaves the switch for the text below, which fits whether or not a PIN exists.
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

namespace {

// The printer kinds as the drop-down names them, in the order of PrinterSettings::Kind.
const std::array<std::pair<PrinterSettings::Kind, const char *>, 4> kPrinterKindNames{{
    {PrinterSettings::Kind::PdfViewer, "PDF viewer"},
    {PrinterSettings::Kind::Network, "Network printer"},
    {PrinterSettings::Kind::Usb, "USB printer"},
    {PrinterSettings::Kind::SystemQueue, "System print queue"},
}};

// These texts are both shown and compared in setPaperWidth, so a change here alters the two
// together.
const char *const kPaper80 = "80 mm";
const char *const kPaper58 = "58 mm";

} // namespace

// Works like editScaleLabelFormat: one field changes, the rest of the printer setting is kept, so
// the address survives a switch to USB and back.
void DefaultPreferences::editPrinter(const std::function<void(PrinterSettings &)> &edit)
{
    PrinterSettings printer = store().printer();
    edit(printer);
    store().setPrinter(printer);
    Q_EMIT changed();
}

QString DefaultPreferences::printerKind() const
{
    const PrinterSettings::Kind kind = store().printer().kind;
    // The same table serves printerKinds and setPrinterKind, so a name chosen from the list finds
    // its kind again. A kind missing from the table would show as an empty string.
    for (const auto &[value, name] : kPrinterKindNames) {
        if (value == kind)
            return QString::fromLatin1(name);
    }
    return QString();
}

void DefaultPreferences::setPrinterKind(const QString &kind)
{
    // A name that is not in the table stores nothing and emits nothing.
    for (const auto &[value, name] : kPrinterKindNames) {
        // The capture is written as value = value because C++ before C++20 does not allow a
        // structured binding to be captured directly.
        if (kind == QLatin1String(name))
            editPrinter([value = value](PrinterSettings &p) { p.kind = value; });
    }
}

QStringList DefaultPreferences::printerKinds()
{
    QStringList kinds;
    for (const auto &entry : kPrinterKindNames)
        kinds.append(QString::fromLatin1(entry.second));
    return kinds;
}

// These words are keys for the view, kept apart from the display names in the table. The PDF
// viewer has no connection row and falls through to the empty string.
QString DefaultPreferences::printerConnection() const
{
    switch (store().printer().kind) {
    case PrinterSettings::Kind::Network:
        return QStringLiteral("network");
    case PrinterSettings::Kind::Usb:
        return QStringLiteral("usb");
    case PrinterSettings::Kind::SystemQueue:
        return QStringLiteral("queue");
    case PrinterSettings::Kind::PdfViewer:
        break;
    }
    return QString();
}

QString DefaultPreferences::printerAddress() const
{
    return store().printer().address;
}

void DefaultPreferences::setPrinterAddress(const QString &address)
{
    editPrinter([&address](PrinterSettings &p) { p.address = address; });
}

QString DefaultPreferences::printerDevice() const
{
    return store().printer().device;
}

void DefaultPreferences::setPrinterDevice(const QString &device)
{
    editPrinter([&device](PrinterSettings &p) { p.device = device; });
}

QString DefaultPreferences::printerQueue() const
{
    return store().printer().queue;
}

void DefaultPreferences::setPrinterQueue(const QString &queue)
{
    editPrinter([&queue](PrinterSettings &p) { p.queue = queue; });
}

QString DefaultPreferences::printerError() const
{
    return store().printer().problem();
}

QString DefaultPreferences::paperWidth() const
{
    // Whatever is not 58 mm reads as 80 mm.
    return QString::fromLatin1(store().printer().paper == PrinterSettings::Paper::mm58 ? kPaper58
                                                                                       : kPaper80);
}

void DefaultPreferences::setPaperWidth(const QString &width)
{
    // Without this test an unknown width would be stored as 80 mm, the other branch of the choice
    // below.
    if (width != QLatin1String(kPaper80) && width != QLatin1String(kPaper58))
        return;
    editPrinter([&width](PrinterSettings &p) {
        p.paper = width == QLatin1String(kPaper58) ? PrinterSettings::Paper::mm58
                                                   : PrinterSettings::Paper::mm80;
    });
}

QStringList DefaultPreferences::paperWidths()
{
    return {QString::fromLatin1(kPaper80), QString::fromLatin1(kPaper58)};
}

void DefaultPreferences::setUpiId(const QString &id)
{
    // The text is kept as typed, so the field does not lose a half-entered id when changed makes
    // it read again; upiIdError judges this copy.
    m_upiId = id;
    store().setUpiId(id);
    Q_EMIT changed();
}

QString DefaultPreferences::upiIdError() const
{
    // Blanks at the ends are ignored for the check, and an empty id is no error because the
    // setting is optional.
    const QString id = m_upiId.trimmed();
    if (id.isEmpty() || tavlo::documents::isUpiId(id))
        return QString();
    return QStringLiteral("Enter a UPI id like shopname@okhdfcbank");
}

void DefaultPreferences::printTestPage()
{
    launch(printTestPageTask());
}

QCoro::Task<> DefaultPreferences::printTestPageTask()
{
    using namespace tavlo::documents;
    // One test page at a time; the flag is set before the first co_await, so a second tap already
    // finds it.
    if (m_printingTestPage)
        co_return;
    assign(m_printingTestPage, true, &DefaultPreferences::printingTestPageChanged);
    const DocumentDelivery delivery = DocumentDelivery::fromApplication();
    const PrinterSettings printer = delivery.printer();
    const QDateTime now = QDateTime::currentDateTime();
    // The full qualification is needed: inside this class a plain paperWidth would find the member
    // function that returns the label.
    const RollWidth roll = rollFor(tavlo::documents::paperWidth(printer.paper));
    // The layout is made on request for the width passed in, not fixed to the chosen roll. The
    // printer and time are captured by value, so the function object depends on no local variable.
    DocumentDelivery::LayoutMaker page = [printer, now](RollWidth width) {
        return testPageLayout(QString(), printer, now, width);
    };
    const DeliveryResult result = co_await guarded(
        delivery.deliver(std::move(page), roll, QStringLiteral("PrinterTest.pdf")));
    // Cleared before the messages and for either outcome, so the test can be repeated after a
    // failure.
    assign(m_printingTestPage, false, &DefaultPreferences::printingTestPageChanged);
    // Two outcomes get no message here: a page delivered to the viewer is its own answer, and a
    // failed print is reported during delivery with "Open PDF".
    if (result.toPrinter && result.delivered)
        globals().successSnackBar(QStringLiteral("Test page printed"));
    else if (!result.toPrinter && !result.delivered)
        globals().errorSnackBar(QStringLiteral("The test page could not be made"));
}
