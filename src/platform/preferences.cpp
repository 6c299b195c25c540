#include "preferences.h"

#include "core/logging.h"

#include <QStandardPaths>

#include <algorithm>

namespace {

QString keyText(const PreferenceKey &key)
{
    return QString::fromLatin1(key.key);
}

template <size_t N> bool isOneOf(const QString &value, const std::array<const char *, N> &allowed)
{
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const char *size) { return value == QLatin1String(size); });
}

} // namespace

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
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void Preferences::setDefaultBill(const QString &size)
{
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
    ScaleLabelFormat candidate = format;
    candidate.prefix = text(scaleLabelPrefixKey).value_or(format.prefix);
    if (candidate.isValid())
        format.prefix = candidate.prefix;
    candidate = format;
    bool isNumber = false;
    candidate.itemDigits = text(scaleLabelItemDigitsKey).value_or(QString()).toInt(&isNumber);
    if (isNumber && candidate.isValid())
        format.itemDigits = candidate.itemDigits;
    if (text(scaleLabelValueKey) == QLatin1String("price"))
        format.value = ScaleLabelFormat::Value::Price;
    return format;
}

bool Preferences::setScaleLabelFormat(const ScaleLabelFormat &format)
{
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
