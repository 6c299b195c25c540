#include "application.h"

#include "core/locator.h"
#include "globalservices.h"
#include "navigator.h"
#include "net/httpclient.h"
#include "platform/preferences.h"
#include "platform/securestorage.h"
#include "platform/urllauncher.h"
#include "state/billing.h"
#include "state/kotcubit.h"

#include <QQmlApplicationEngine>

namespace Application {

void registerServices(const AppConfig &config)
{
    auto &registry = locator();
    registry.registerInstance(std::make_shared<AppConfig>(config));
    registry.registerLazySingleton<GlobalServices>(
        [] { return std::make_shared<GlobalServices>(std::make_shared<Navigator>()); });
    registry.registerLazySingleton<HttpClient>([] {
        HttpClient::Options options;
        options.origin = locator().get<AppConfig>().backendOrigin;
        return std::make_shared<HttpClient>(options);
    });
    registry.registerLazySingleton<UrlLauncher>([] { return std::make_shared<UrlLauncher>(); });
    registry.registerLazySingleton<SecureStorage>(
        [] { return std::make_shared<KeychainSecureStorage>(); });
    registry.registerLazySingleton<Preferences>([] { return std::make_shared<Preferences>(); });
    registry.registerLazySingleton<Billing>([] { return std::make_shared<Billing>(); });
    registry.registerLazySingleton<KotCubit>([] { return std::make_shared<KotCubit>(); });
}

QUrl mainQml()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/TavloPOS/Main.qml"));
}

bool start(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(mainQml());
    if (engine.rootObjects().isEmpty())
        return false;
    locator().get<GlobalServices>().navigator()->pushNamed(QStringLiteral("/"));
    return true;
}

void shutdown()
{
    locator().reset();
}

} // namespace Application
