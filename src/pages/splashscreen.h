#pragma once

#include "pageobject.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * The first screen: asks the backend for the latest version, and when it is
 * ours opens the cookie jar and, after a pause, replaces itself with home (a
 * login cookie is stored) or sign-in. Another version shows the update prompt
 * and goes no further; an error answer leaves the splash idle. When no answer
 * comes at all, the splash says so with the server's address, offers "Retry"
 * and asks again by itself every Delays::splashRetry.
 */
class SplashScreen : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SplashScreen)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY phaseChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY phaseChanged)
    Q_PROPERTY(bool unreachable READ unreachable NOTIFY phaseChanged)
    /** A query is in flight (a retry while the server could not be reached). */
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    /** The backend origin, as the user would type it. */
    Q_PROPERTY(QString serverAddress READ serverAddress CONSTANT)

public:
    enum class Phase {
        CheckingVersion, ///< the version query is in flight
        Waiting,         ///< same version: waiting before the redirect
        UpdateAvailable, ///< another version: the update prompt is shown (final)
        Idle,            ///< the server answered with an error: nothing more happens (final)
        Unreachable,     ///< no answer: shown with the address, asked again from time to time
        Done,            ///< replaced by home or sign-in
    };
    Q_ENUM(Phase)

    explicit SplashScreen(QObject *parent = nullptr);
    ~SplashScreen() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QString latestVersion() const { return m_latestVersion; }
    [[nodiscard]] bool updateAvailable() const { return m_phase == Phase::UpdateAvailable; }
    [[nodiscard]] bool unreachable() const { return m_phase == Phase::Unreachable; }
    [[nodiscard]] bool checking() const { return m_checking; }
    [[nodiscard]] QString serverAddress() const;

    /** Runs the version check once; the view's creation calls it. */
    Q_INVOKABLE void start() { open(); }
    /** The update prompt's "Update": opens the product page when the platform can. */
    Q_INVOKABLE void openProductPage();
    /** "Retry" while the server cannot be reached: asks again now. */
    Q_INVOKABLE void retry();

    QCoro::Task<> checkForUpdates();
    QCoro::Task<> authStatus();
    void alertUpdate();

protected:
    void opened() override;

Q_SIGNALS:
    void phaseChanged();
    void checkingChanged();

private:
    void setPhase(Phase phase);
    void setChecking(bool checking);

    Phase m_phase = Phase::CheckingVersion;
    bool m_checking = false;
    QTimer m_retryTimer;
    QString m_latestVersion;
};
