/*
 * Builds the process in steps that main calls in order: the look, the services, the window and
 * finally the shutdown. The settings enter the locator at once; the other objects are factories
 * that run on first use. The HTTP client reports errors through GlobalServices, which shows them
 * only while the navigator has a screen, and start() pushes the first one once the window has
 * loaded.
 */
#include "application.h"

#include "core/locator.h"
#include "core/logging.h"
#include "globalservices.h"
#include "navigator.h"
#include "net/apiv1service.h"
#include "net/httpclient.h"
#include "platform/camerascanner.h"
#include "platform/haptics.h"
#include "platform/orderchime.h"
#include "platform/preferences.h"
#include "platform/securestorage.h"
#include "platform/urllauncher.h"
#include "state/billing.h"
#include "state/kotcubit.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

namespace Application {

void setUpLook()
{
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The font of every view; it is bundled, so it is there on any machine.
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/OpenSans-Regular.ttf")) < 0)
        qCWarning(lcApp) << "the bundled font could not be loaded";
    // Open Sans has no "₹" and no Indian scripts: these come from the first
    // fallback that has them.
    // The window's icon (the installed desktop entry names the same picture).
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/app-icon.svg")));
    // Families are tried in this order, and those not installed are passed over.
    QFont::insertSubstitutions(QStringLiteral("Open Sans"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans Devanagari"),
                                QStringLiteral("Noto Sans Tamil"),
                                QStringLiteral("Noto Sans Bengali")});
}

void registerServices(const AppConfig &config)
{
    auto &registry = locator();
    // The locator gets its own copy, so later changes to the caller's config have no effect.
    registry.registerInstance(std::make_shared<AppConfig>(config));
    registry.registerLazySingleton<GlobalServices>(
        [] { return std::make_shared<GlobalServices>(std::make_shared<Navigator>()); });
    // The origin is read when the client is first asked for, so AppConfig has to be in the locator
    // by then.
    registry.registerLazySingleton<HttpClient>([] {
        HttpClient::Options options;
        options.origin = locator().get<AppConfig>().backendOrigin;
        return makeHttpClient(options);
    });
    registry.registerLazySingleton<UrlLauncher>([] { return std::make_shared<UrlLauncher>(); });
    // Registered under the base type, so callers ask for SecureStorage and do not depend on the
    // keychain class.
    registry.registerLazySingleton<SecureStorage>(
        [] { return std::make_shared<KeychainSecureStorage>(); });
    registry.registerLazySingleton<Preferences>([] { return std::make_shared<Preferences>(); });
    registry.registerLazySingleton<Billing>([] { return std::make_shared<Billing>(); });
    registry.registerLazySingleton<KotCubit>([] { return std::make_shared<KotCubit>(); });
    registry.registerLazySingleton<CameraScanner>([] { return std::make_shared<CameraScanner>(); });
    registry.registerLazySingleton<Haptics>([] { return std::make_shared<Haptics>(); });
    registry.registerLazySingleton<OrderChime>([] { return std::make_shared<OrderChime>(); });
}

std::shared_ptr<HttpClient> makeHttpClient(HttpClient::Options options)
{
    // Replaces any handler the caller set. GlobalServices is looked up at each error instead of
    // being captured, so a client also works where none is registered; the message is then
    // dropped.
    options.showError = [](const QString &message) {
        if (locator().isRegistered<GlobalServices>())
            locator().get<GlobalServices>().errorSnackBar(message);
    };
    auto client = std::make_shared<HttpClient>(std::move(options));
    // Done before the client is handed out, so that even its first request goes through the cookie
    // handling.
    ApiV1Service(*client).initCookiesManager();
    return client;
}

QUrl mainQml()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/TavloPOS/Main.qml"));
}

bool start(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(mainQml());
    // load() returns nothing; a failed load shows only as an engine without root objects.
    if (engine.rootObjects().isEmpty())
        return false;
    // The route is pushed only after the window has loaded, so a failed load leaves the navigator
    // untouched.
    locator().get<GlobalServices>().navigator()->pushNamed(QStringLiteral("/"));
    return true;
}

void shutdown()
{
    // On a normal exit main destroys the QML engine first, because views use the GlobalServices
    // instance that the locator owns.
    locator().reset();
}

} // namespace Application
