#include "splashscreen.h"

#include "app/appconfig.h"
#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/delays.h"
#include "core/locator.h"
#include "core/logging.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "platform/urllauncher.h"

#include <QCoroTimer>
#include <QPointer>

SplashScreen::SplashScreen(QObject *parent) : QObject(parent) {}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SplashScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    checkForUpdates();
}

QCoro::Task<> SplashScreen::checkForUpdates()
{
    QPointer<SplashScreen> self(this);
    setPhase(Phase::CheckingVersion);
    const ApiResponse response =
        co_await ApiV1Service().getRequest(QStringLiteral("/version/latest/tavloPos"));
    if (!self)
        co_return;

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
    QPointer<SplashScreen> self(this);
    ApiV1Service api;
    api.initCookiesManager();
    const bool loggedIn = hasLoginCookie(api.client());
    setPhase(Phase::Waiting);

    QTimer timer;
    timer.setSingleShot(true);
    timer.start(Delays::splashRedirect);
    co_await timer;
    if (!self)
        co_return;
    setPhase(Phase::Done);
    locator().get<GlobalServices>().navigator()->pushReplacementNamed(
        loggedIn ? QStringLiteral("/home") : QStringLiteral("/sign-in"));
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
