#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QProcessEnvironment;

/**
 * The application's settings. Each is read from the command line, else the
 * environment, else the config file, else its default:
 *
 * | setting         | option             | environment               | config key     | default                 |
 * |-----------------|--------------------|---------------------------|----------------|-------------------------|
 * | backend origin  | --backend-origin   | TAVLOPOS_BACKEND_ORIGIN   | backendOrigin  | http://127.0.0.1:8787   |
 * | product page    | --product-page     | TAVLOPOS_PRODUCT_PAGE     | productPage    | https://tavlopos.com    |
 * | WhatsApp base   | --whatsapp-base    | TAVLOPOS_WHATSAPP_BASE    | whatsAppBase   | https://wa.me/          |
 * | support e-mail  | --support-email    | TAVLOPOS_SUPPORT_EMAIL    | supportEmail   | support@tavlopos.com    |
 * | company name    | --company-name     | TAVLOPOS_COMPANY_NAME     | companyName    | TavloPOS                |
 * | time server     | --time-server      | TAVLOPOS_TIME_SERVER      | timeServer     | pool.ntp.org            |
 *
 * The config file is --config, else TAVLOPOS_CONFIG, else
 * ~/.config/TavloPOS/tavlopos.conf (INI, keys at the top level).
 */
struct AppConfig
{
    QUrl backendOrigin = QUrl(QStringLiteral("http://127.0.0.1:8787"));
    QUrl productPage = QUrl(QStringLiteral("https://tavlopos.com"));
    QUrl whatsAppBase = QUrl(QStringLiteral("https://wa.me/"));
    QString supportEmail = QStringLiteral("support@tavlopos.com");
    /** Who provides the application, as the privacy policy and the terms name it. */
    QString companyName = QStringLiteral("TavloPOS");
    /** The SNTP server asked for the network time: "host" or "host:port" (port 123 by default). */
    QString timeServer = QStringLiteral("pool.ntp.org");

    /** The application's own version (the project's), compared with the backend's latest. */
    static constexpr const char *appVersion = TAVLOPOS_VERSION;

    /** Reads the settings; `arguments` are the program's (argv[0] first). */
    [[nodiscard]] static AppConfig load(const QStringList &arguments,
                                        const QProcessEnvironment &env);
    [[nodiscard]] static QString defaultConfigFile();

    /**
     * Nothing when the settings are usable, else the reason: the backend origin
     * must be https, or http on a loopback address (127.0.0.0/8, ::1, localhost).
     */
    [[nodiscard]] std::optional<QString> validate() const;
    [[nodiscard]] static bool isAllowedBackendOrigin(const QUrl &origin);
};
