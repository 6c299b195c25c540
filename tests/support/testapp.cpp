/*
 * Builds the application's process-wide registry for one test, aimed at a fake backend, and resets
 * it afterwards. Both constructors settle the cookie directory first and then share one wiring
 * step, which registers the normal services and after them the test's own HTTP client,
 * preferences, launcher and chime. The accessors look objects up in the registry at each call, so
 * two live fixtures would share one registry. A separate listener offers a port where handshakes
 * hang.
 */
#include "testapp.h"

#include "app/application.h"
#include "app/navigator.h"
#include "core/locator.h"
#include "net/httpclient.h"
#include "platform/orderchime.h"
#include "platform/preferences.h"

#include <QLoggingCategory>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TestApp::TestApp(const FakeBackend &backend, bool mountScreen)
    : m_tempDir(std::make_unique<QTemporaryDir>())
{
    m_cookieDirectory = m_tempDir->filePath(QStringLiteral("cookies"));
    wire(backend, mountScreen);
}

TestApp::TestApp(const FakeBackend &backend, const QString &cookieDirectory, bool mountScreen)
    : m_cookieDirectory(cookieDirectory)
{
    wire(backend, mountScreen);
}

void TestApp::wire(const FakeBackend &backend, bool mountScreen)
{
    // Qt then resolves its standard locations to test directories instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Rules given in the environment win, so debug output can be turned on for a single run.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("tavlopos.*.debug=false"));
    locator().reset();
    AppConfig config;
    config.backendOrigin = backend.origin();
    Application::registerServices(config);

    // A local copy, so that the lambda holds the value and not a pointer to this object.
    const QString cookieDirectory = m_cookieDirectory;
    locator().registerLazySingleton<HttpClient>([cookieDirectory] {
        HttpClient::Options options;
        options.origin = locator().get<AppConfig>().backendOrigin;
        options.cookieDirectory = cookieDirectory;
        return Application::makeHttpClient(options);
    });
    // Preferences live in a file of this test's own.
    m_settingsDir = std::make_unique<QTemporaryDir>();
    const QString preferencesFile = m_settingsDir->filePath(QStringLiteral("preferences.ini"));
    locator().registerLazySingleton<Preferences>(
        [preferencesFile] { return std::make_shared<Preferences>(preferencesFile); });
    m_launcher = std::make_shared<RecordingUrlLauncher>();
    locator().registerInstance<UrlLauncher>(m_launcher);
    // The new-order chime is counted, never played.
    locator().registerInstance(std::make_shared<OrderChime>([] { return true; }));

    // GlobalServices is also the context object, so the connection ends when it is destroyed.
    QObject::connect(
        &globals(), &GlobalServices::snackBarRequested, &globals(),
        [this](const QString &message, GlobalServices::SnackKind kind, const QColor &) {
            m_snacks.append({message, kind});
        });
    if (mountScreen)
        navigator().pushNamed(QStringLiteral("/"));
}

TestApp::~TestApp()
{
    // The body runs before the members are destroyed, so the temporary directories still exist
    // while the registry is reset.
    locator().reset();
}

std::unique_ptr<TestApp> TestApp::withServerDown(int *port)
{
    auto gone = std::make_unique<FakeBackend>();
    if (port)
        *port = gone->port();
    // Wiring takes nothing but the origin from the backend, so the backend may go away right
    // after.
    auto app = std::make_unique<TestApp>(*gone);
    gone.reset(); // the port is free again: connections are refused
    return app;
}

void TestApp::clearSnacks()
{
    m_snacks.clear();
    globals().snackBarsCleared();
}

GlobalServices &TestApp::globals()
{
    return locator().get<GlobalServices>();
}

Navigator &TestApp::navigator()
{
    return *globals().navigator();
}

HttpClient &TestApp::client()
{
    return locator().get<HttpClient>();
}

AppConfig &TestApp::config()
{
    return locator().get<AppConfig>();
}

QStringList TestApp::snackMessages(GlobalServices::SnackKind kind) const
{
    QStringList messages;
    for (const Snack &snack : m_snacks) {
        if (snack.kind == kind)
            messages.append(snack.message);
    }
    return messages;
}

BlackholeListener::BlackholeListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname reads it back below.
    address.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 0) != 0)
        throw std::runtime_error("blackhole: cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);

    // Fill the accept queue; never accept. Linux then drops further handshakes.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a connect to a full queue would otherwise hang here. The sockets
        // stay open until the destructor so that they keep their places in the queue.
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_fillers.push_back(filler);
    }
    ::usleep(50 * 1000);
}

BlackholeListener::~BlackholeListener()
{
    for (int filler : m_fillers)
        ::close(filler);
    ::close(m_listener);
}

QUrl BlackholeListener::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}
