/*
 * Keeps device preferences in an INI file through one QSettings object. Setters check a value
 * where its form is restricted, write it and sync at once. Getters treat the stored text as
 * unchecked: an absent or unusable value becomes a default, an empty text or nothing, so callers
 * need no error path for reading.
 */
#include "preferences.h"

#include "core/logging.h"
#include "documents/upipayment.h"

#include <QStandardPaths>

#include <algorithm>

namespace {

QString keyText(const PreferenceKey &key)
{
    return QString::fromLatin1(key.key);
}

// Used in both directions, by printer() to read and setPrinter() to write. The names are what
// existing files contain, so a renamed entry would make a saved choice unreadable.
constexpr std::array<std::pair<PrinterSettings::Kind, const char *>, 4> kPrinterKinds{{
    {PrinterSettings::Kind::PdfViewer, "pdf"},
    {PrinterSettings::Kind::Network, "network"},
    {PrinterSettings::Kind::Usb, "usb"},
    {PrinterSettings::Kind::SystemQueue, "queue"},
}};

// The match is exact and case-sensitive: "A4" is accepted for a bill, "a4" is not.
template <size_t N> bool isOneOf(const QString &value, const std::array<const char *, N> &allowed)
{
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const char *size) { return value == QLatin1String(size); });
}

} // namespace

// AppConfigLocation depends on the application's name, so that name must be set before this
// constructor runs.
Preferences::Preferences()
    : Preferences(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                  QStringLiteral("/preferences.ini"))
{}

Preferences::Preferences(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{}

void Preferences::writeFlagDefaults()
{
    for (const PreferenceKey &key : keys) {
        // Texts are skipped because their absence has a meaning: nothing was chosen yet.
        if (key.kind == PreferenceKey::Kind::Flag && !contains(key))
            m_settings->setValue(keyText(key), key.flagDefault);
    }
    m_settings->sync();
}

bool Preferences::contains(const PreferenceKey &key) const
{
    return m_settings->contains(keyText(key));
}

bool Preferences::flag(const PreferenceKey &key) const
{
    return m_settings->value(keyText(key), key.flagDefault).toBool();
}

void Preferences::setFlag(const PreferenceKey &key, bool on)
{
    m_settings->setValue(keyText(key), on);
    m_settings->sync();
}

std::optional<QString> Preferences::text(const PreferenceKey &key) const
{
    const QVariant value = m_settings->value(keyText(key));
    // An absent key gives an invalid QVariant and so no value, while a stored empty text is
    // returned as "".
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void Preferences::setDefaultBill(const QString &size)
{
    // A rejected size leaves the earlier choice in place, and the log entry is the one sign of it,
    // as nothing is returned.
    if (!isOneOf(size, billSizes)) {
        qCWarning(lcPlatform) << "not a bill size:" << size;
        return;
    }
    m_settings->setValue(keyText(defaultBillKey), size);
    m_settings->sync();
}

void Preferences::setKotSize(const QString &size)
{
    if (!isOneOf(size, kotSizes)) {
        qCWarning(lcPlatform) << "not a KOT size:" << size;
        return;
    }
    m_settings->setValue(keyText(kotSizeKey), size);
    m_settings->sync();
}

ScaleLabelFormat Preferences::scaleLabelFormat() const
{
    ScaleLabelFormat format;
    format.enabled = flag(scaleLabelsKey);
    // Each stored field is tried on a copy that otherwise holds accepted values, so one bad field
    // cannot spoil the other. With prefix "35" and item digits "6" stored, the prefix keeps its
    // default and the 6 is still taken.
    ScaleLabelFormat candidate = format;
    candidate.prefix = text(scaleLabelPrefixKey).value_or(format.prefix);
    if (candidate.isValid())
        format.prefix = candidate.prefix;
    candidate = format;
    bool isNumber = false;
    // An absent or non-numeric text gives 0 with isNumber false, which keeps the default digit
    // count.
    candidate.itemDigits = text(scaleLabelItemDigitsKey).value_or(QString()).toInt(&isNumber);
    if (isNumber && candidate.isValid())
        format.itemDigits = candidate.itemDigits;
    if (text(scaleLabelValueKey) == QLatin1String("price"))
        format.value = ScaleLabelFormat::Value::Price;
    return format;
}

bool Preferences::setScaleLabelFormat(const ScaleLabelFormat &format)
{
    // Checked before the first write, so a refused format cannot leave a mix of old and new
    // fields.
    if (!format.isValid()) {
        qCWarning(lcPlatform) << "not a scale label format:" << format.prefix << format.itemDigits;
        return false;
    }
    m_settings->setValue(keyText(scaleLabelsKey), format.enabled);
    m_settings->setValue(keyText(scaleLabelPrefixKey), format.prefix);
    m_settings->setValue(keyText(scaleLabelItemDigitsKey), QString::number(format.itemDigits));
    m_settings->setValue(keyText(scaleLabelValueKey), format.value == ScaleLabelFormat::Value::Price
                                                          ? QStringLiteral("price")
                                                          : QStringLiteral("weight"));
    m_settings->sync();
    return true;
}

PrinterSettings Preferences::printer() const
{
    PrinterSettings printer;
    const QString kind = text(printerKindKey).value_or(QString());
    // An absent or unknown name matches no entry and leaves the kind that PrinterSettings starts
    // with.
    for (const auto &[value, name] : kPrinterKinds) {
        if (kind == QLatin1String(name))
            printer.kind = value;
    }
    printer.address = text(printerAddressKey).value_or(QString());
    printer.device = text(printerDeviceKey).value_or(QString());
    printer.queue = text(printerQueueKey).value_or(QString());
    if (text(printerPaperKey) == QLatin1String("58mm"))
        printer.paper = PrinterSettings::Paper::mm58;
    return printer;
}

void Preferences::setPrinter(const PrinterSettings &printer)
{
    for (const auto &[value, name] : kPrinterKinds) {
        if (printer.kind == value)
            m_settings->setValue(keyText(printerKindKey), QString::fromLatin1(name));
    }
    // Address, device and queue are written whatever the kind is, so the details of a printer not
    // in use survive a change of kind.
    m_settings->setValue(keyText(printerAddressKey), printer.address.trimmed());
    m_settings->setValue(keyText(printerDeviceKey), printer.device.trimmed());
    m_settings->setValue(keyText(printerQueueKey), printer.queue.trimmed());
    m_settings->setValue(keyText(printerPaperKey), printer.paper == PrinterSettings::Paper::mm58
                                                       ? QStringLiteral("58mm")
                                                       : QStringLiteral("80mm"));
    m_settings->sync();
}

QString Preferences::upiId() const
{
    const QString id = text(upiIdKey).value_or(QString());
    // Checked again on reading, because the file may hold a text that did not come through
    // setUpiId().
    return tavlo::documents::isUpiId(id) ? id : QString();
}

bool Preferences::setUpiId(const QString &id)
{
    const QString trimmed = id.trimmed();
    // Empty input passes this check because it means removal: three spaces are trimmed to "" and
    // delete the stored id. Other text that is not a UPI id returns here, with the earlier id
    // kept.
    if (!trimmed.isEmpty() && !tavlo::documents::isUpiId(trimmed))
        return false;
    if (trimmed.isEmpty())
        m_settings->remove(keyText(upiIdKey));
    else
        m_settings->setValue(keyText(upiIdKey), trimmed);
    m_settings->sync();
    return true;
}
