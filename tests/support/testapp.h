#pragma once

#include "app/appconfig.h"
#include "app/globalservices.h"
#include "fakebackend.h"
#include "platform/urllauncher.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>

class HttpClient;

/** A URL launcher that records instead of opening anything. */
class RecordingUrlLauncher final : public UrlLauncher
{
public:
    bool canLaunchResult = true;
    bool launchResult = true;
    mutable QList<QUrl> asked;
    QList<QUrl> launched;

    [[nodiscard]] bool canLaunch(const QUrl &url) const override
    {
        asked.append(url);
        return canLaunchResult;
    }
    bool launch(const QUrl &url) override
    {
        launched.append(url);
        return launchResult;
    }
};

/** One shown snackbar. */
struct Snack
{
    QString message;
    GlobalServices::SnackKind kind;
};

/**
 * The process-wide objects for one test, wired as the application wires them,
 * against a fake backend: settings, navigator and GlobalServices, the HTTP
 * client (cookie jar in a temporary directory), a recording URL launcher and
 * the stores. Snackbars are recorded. The registry is reset when it goes away.
 *
 * By default a screen is "mounted" (the navigator holds one entry) so that
 * snackbars show; pass mountScreen = false to start with an empty stack.
 */
class TestApp
{
public:
    explicit TestApp(const FakeBackend &backend, bool mountScreen = true);
    /**
     * The application aimed at a loopback port where nothing listens (a server
     * that is down); `port` receives the port, for a FakeBackend(port) that
     * comes up later.
     */
    static std::unique_ptr<TestApp> withServerDown(int *port = nullptr);
    /** A second client over an existing cookie directory (a restart). */
    TestApp(const FakeBackend &backend, const QString &cookieDirectory, bool mountScreen = true);
    ~TestApp();
    TestApp(const TestApp &) = delete;
    TestApp &operator=(const TestApp &) = delete;

    [[nodiscard]] GlobalServices &globals();
    [[nodiscard]] Navigator &navigator();
    [[nodiscard]] HttpClient &client();
    [[nodiscard]] AppConfig &config();
    [[nodiscard]] RecordingUrlLauncher &urlLauncher() { return *m_launcher; }
    [[nodiscard]] QString cookieDirectory() const { return m_cookieDirectory; }

    [[nodiscard]] const QList<Snack> &snacks() const { return m_snacks; }
    [[nodiscard]] QStringList snackMessages(GlobalServices::SnackKind kind) const;
    /** Forgets the recorded snackbars; the next one shows even when it repeats the last. */
    void clearSnacks();

private:
    void wire(const FakeBackend &backend, bool mountScreen);

    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    QString m_cookieDirectory;
    std::shared_ptr<RecordingUrlLauncher> m_launcher;
    QList<Snack> m_snacks;
};

/**
 * A loopback port on which a TCP connection can never be made: a listening
 * socket whose accept queue is already full, so the handshake of the next
 * client goes unanswered. For connect time-out tests.
 */
class BlackholeListener
{
public:
    BlackholeListener();
    ~BlackholeListener();
    BlackholeListener(const BlackholeListener &) = delete;
    BlackholeListener &operator=(const BlackholeListener &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QUrl origin() const;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    int m_port = 0;
};
