/*
 * Works out the settings at startup and checks the backend origin. AppConfig::load first finds the
 * config file, because that file is the last source asked before the defaults, then looks up each
 * setting through the names held in its Setting. Loading rejects nothing: the caller must run
 * validate() on the result before using it, as main does before it registers the services. Only
 * the backend origin is checked there; the other settings are taken as given.
 */
#include "appconfig.h"

#include <QDir>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The names of one setting in the three places it can come from: the command line, the environment
// and the config file.
struct Setting
{
    const char *option;
    const char *env;
    const char *key;
};

constexpr Setting kBackendOrigin{"--backend-origin", "TAVLOPOS_BACKEND_ORIGIN", "backendOrigin"};
constexpr Setting kProductPage{"--product-page", "TAVLOPOS_PRODUCT_PAGE", "productPage"};
constexpr Setting kWhatsAppBase{"--whatsapp-base", "TAVLOPOS_WHATSAPP_BASE", "whatsAppBase"};
constexpr Setting kSupportEmail{"--support-email", "TAVLOPOS_SUPPORT_EMAIL", "supportEmail"};
constexpr Setting kCompanyName{"--company-name", "TAVLOPOS_COMPANY_NAME", "companyName"};
constexpr Setting kTimeServer{"--time-server", "TAVLOPOS_TIME_SERVER", "timeServer"};

// "--name value" or "--name=value"; the last one given wins.
std::optional<QString> optionValue(const QStringList &arguments, const QString &name)
{
    // Stays empty when the option is absent, which differs from an option given with an empty
    // value: "--support-email=" yields an empty text that still counts as given.
    std::optional<QString> value;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // The value is consumed with its option, so it is never read as an option itself, even
        // when it begins with dashes. A name at the very end has no value and is ignored.
        if (arg == name && i + 1 < arguments.size())
            value = arguments.at(++i);
        else if (arg.startsWith(name + QLatin1Char('=')))
            value = arg.mid(name.size() + 1);
    }
    return value;
}

} // namespace

QString AppConfig::defaultConfigFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/TavloPOS/tavlopos.conf");
}

AppConfig AppConfig::load(const QStringList &arguments, const QProcessEnvironment &env)
{
    QString configFile = optionValue(arguments, QStringLiteral("--config"))
                             .value_or(env.value(QStringLiteral("TAVLOPOS_CONFIG")));
    // An empty path, from either source, also leads to the default file.
    if (configFile.isEmpty())
        configFile = defaultConfigFile();
    const QSettings file(configFile, QSettings::IniFormat);

    auto read = [&](const Setting &setting, const QString &fallback) {
        // A command-line value wins even when it is empty, whereas an empty environment variable
        // counts as not set and lets the file decide.
        if (auto value = optionValue(arguments, QString::fromLatin1(setting.option)))
            return *value;
        const QString fromEnv = env.value(QString::fromLatin1(setting.env));
        if (!fromEnv.isEmpty())
            return fromEnv;
        return file.value(QString::fromLatin1(setting.key), fallback).toString();
    };

    AppConfig config;
    // The config is freshly made, so each member still holds its default when it is passed as the
    // fallback.
    config.backendOrigin = QUrl(read(kBackendOrigin, config.backendOrigin.toString()));
    config.productPage = QUrl(read(kProductPage, config.productPage.toString()));
    config.whatsAppBase = QUrl(read(kWhatsAppBase, config.whatsAppBase.toString()));
    config.supportEmail = read(kSupportEmail, config.supportEmail);
    config.companyName = read(kCompanyName, config.companyName).trimmed();
    // A name of nothing but spaces is empty after trimming and gives way to the default, so the
    // legal texts always have a name to show.
    if (config.companyName.isEmpty())
        config.companyName = AppConfig().companyName;
    config.timeServer = read(kTimeServer, config.timeServer).trimmed();
    return config;
}

bool AppConfig::isAllowedBackendOrigin(const QUrl &origin)
{
    if (!origin.isValid() || origin.host().isEmpty())
        return false;
    const QString scheme = origin.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = origin.host().toLower();
    // The name needs its own test, because QHostAddress parses only literal addresses and does no
    // lookup.
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> AppConfig::validate() const
{
    if (!isAllowedBackendOrigin(backendOrigin))
        return QStringLiteral(
                   "The backend origin \"%1\" is refused: it must use https "
                   "(plain http is allowed only on a loopback address such as "
                   "127.0.0.1). Set it with --backend-origin or TAVLOPOS_BACKEND_ORIGIN.")
            .arg(backendOrigin.toString());
    return std::nullopt;
}
