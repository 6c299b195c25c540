/*
 * Decides where the app goes at start: it asks the backend for the latest version and then
 * redirects, prompts for an update, stops, or schedules another try. Opening the screen, the retry
 * timer and the retry button lead to the same check, and the phase records its outcome for the
 * view.
 */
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

SplashScreen::SplashScreen(QObject *parent) : PageObject(parent)
{
    // Each unreachable outcome starts the timer anew, so the pause counts from the end of a check
    // and not from its start.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &SplashScreen::retry);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SplashScreen::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    Q_EMIT checkingChanged();
}

QString SplashScreen::serverAddress() const
{
    return locator().get<AppConfig>().backendOrigin.toString(QUrl::RemoveUserInfo |
                                                             QUrl::StripTrailingSlash);
}

void SplashScreen::opened()
{
    launch(checkForUpdates());
}

void SplashScreen::retry()
{
    // Ignored outside the unreachable phase and while a check is running, so the timer and the
    // button cannot start two checks at once.
    if (m_phase != Phase::Unreachable || m_checking)
        return;
    m_retryTimer.stop();
    launch(checkForUpdates());
}

QCoro::Task<> SplashScreen::checkForUpdates()
{
    // During a retry the phase stays Unreachable, which keeps that view in place; only the
    // checking flag shows the new attempt.
    if (m_phase != Phase::Unreachable)
        setPhase(Phase::CheckingVersion);
    setChecking(true);
    // The splash says itself when the server cannot be reached: no snackbar for that.
    const ApiResponse response = co_await guarded(
        ApiV1Service().background().getRequest(QStringLiteral("/version/latest/tavloPos")));
    setChecking(false);

    if (response.isUnreachable()) {
        qCInfo(lcPages) << "version check: server unreachable:" << response.errorText;
        setPhase(Phase::Unreachable);
        m_retryTimer.start(Delays::splashRetry);
        co_return;
    }

    const auto &body = response.body;
    // The tests run left to right, so each key is looked up only after its parent is known to be
    // an object that contains it.
    const bool readable = !response.failed() && response.status() == 200 && body.is_object() &&
                          body.contains("data") && body["data"].is_object() &&
                          body["data"].contains("version") && body["data"]["version"].is_string();
    if (!readable) {
        qCInfo(lcPages) << "version check failed:" << response.errorText;
        setPhase(Phase::Idle);
        co_return;
    }
    // Stored before the phase moves on, because phaseChanged is also the notification for
    // latestVersion.
    m_latestVersion = QString::fromStdString(body["data"]["version"].get<std::string>());
    // Plain text equality, not an ordering: a lower version on the server brings up the prompt
    // too.
    if (m_latestVersion == QLatin1String(AppConfig::appVersion))
        co_await authStatus();
    else
        alertUpdate();
}

QCoro::Task<> SplashScreen::authStatus()
{
    // The backend client's cookie jar was opened at start-up; its cookies are the login.
    const bool loggedIn = hasLoginCookie(ApiV1Service().client());
    // The login was looked up before this pause, so the redirect follows the cookies as they were
    // then.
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
