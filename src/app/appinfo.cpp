/*
 * Hands views the settings held by the locator's AppConfig, which must be registered before they
 * are read; the version is a compile-time constant.
 */
#include "appinfo.h"

#include "appconfig.h"
#include "core/locator.h"

QString AppInfo::supportEmail() const
{
    return locator().get<AppConfig>().supportEmail;
}

QString AppInfo::companyName() const
{
    return locator().get<AppConfig>().companyName;
}

QString AppInfo::version() const
{
    return QString::fromLatin1(AppConfig::appVersion);
}

AppInfo *AppInfo::create(QQmlEngine *, QJSEngine *)
{
    return new AppInfo; // owned by the QML engine
}
