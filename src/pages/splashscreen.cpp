#include "splashscreen.h"

#include "app/appconfig.h"
#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "core/locator.h"
#include "core/logging.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "platform/urllauncher.h"

#include <QCoroTimer>

SplashScreen::SplashScreen(QObject *parent) : PageObject(parent) {}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SplashScreen::opened()
{
    launch(checkForUpdates());
}

QCoro::Task<> SplashScreen::checkForUpdates()
{
    setPhase(Phase::CheckingVersion);
    const ApiResponse response =
        co_await guarded(ApiV1Service().getRequest(QStringLiteral("/version/latest/tavloPos")));

    const auto &body = response.body;
    const bool readable = !response.failed() && response.status() == 200 && body.is_object() &&
                          body.contains("data") && body["data"].is_object() &&
                          body["data"].contains("version") && body["data"]["version"].is_string();
    if (!readable) {
        qCInfo(lcPages) << "version check failed:" << response.errorText;
        setPhase(Phase::Idle);
        co_return;
    }
    m_latestVersion = QString::fromStdString(body["data"]["version"].get<std::string>());
    if (m_latestVersion == QLatin1String(AppConfig::appVersion))
        co_await authStatus();
    else
        alertUpdate();
}

QCoro::Task<> SplashScreen::authStatus()
{
    // The backend client's cookie jar was opened at start-up; its cookies are the login.
    const bool loggedIn = hasLoginCookie(ApiV1Service().client());
    setPhase(Phase::Waiting);

    co_await guarded(QCoro::sleepFor(Delays::splashRedirect));
    setPhase(Phase::Done);
    navigator().pushReplacementNamed(loggedIn ? Routes::home : Routes::signIn);
}

void SplashScreen::alertUpdate()
{
    setPhase(Phase::UpdateAvailable);
}

void SplashScreen::openProductPage()
{
    auto &launcher = locator().get<UrlLauncher>();
    const QUrl page = locator().get<AppConfig>().productPage;
    if (launcher.canLaunch(page))
        launcher.launch(page);
}
