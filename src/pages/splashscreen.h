#pragma once

#include "pageobject.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * The first screen: asks the backend for the latest version, and when it is
 * ours opens the cookie jar and, after a pause, replaces itself with home (a
 * login cookie is stored) or sign-in. Another version shows the update prompt
 * and goes no further; a failed query leaves the splash idle.
 */
class SplashScreen : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SplashScreen)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY phaseChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY phaseChanged)

public:
    enum class Phase {
        CheckingVersion, ///< the version query is in flight
        Waiting,         ///< same version: waiting before the redirect
        UpdateAvailable, ///< another version: the update prompt is shown (final)
        Idle,            ///< the query failed: nothing more happens (final)
        Done,            ///< replaced by home or sign-in
    };
    Q_ENUM(Phase)

    explicit SplashScreen(QObject *parent = nullptr);
    ~SplashScreen() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QString latestVersion() const { return m_latestVersion; }
    [[nodiscard]] bool updateAvailable() const { return m_phase == Phase::UpdateAvailable; }

    /** Runs the version check once; the view's creation calls it. */
    Q_INVOKABLE void start() { open(); }
    /** The update prompt's "Update": opens the product page when the platform can. */
    Q_INVOKABLE void openProductPage();

    QCoro::Task<> checkForUpdates();
    QCoro::Task<> authStatus();
    void alertUpdate();

protected:
    void opened() override;

Q_SIGNALS:
    void phaseChanged();

private:
    void setPhase(Phase phase);

    Phase m_phase = Phase::CheckingVersion;
    QString m_latestVersion;
};
