#include "app/application.h"
#include "app/globalservices.h"
#include "app/qmlplugins.h"
#include "app/selftest.h"
#include "core/locator.h"
#include "core/logging.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QTimer>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

int g_warnings = 0;
QtMessageHandler g_previousHandler = nullptr;

// In a self-test every warning of Qt and QML counts: broken QML must fail the
// run. Our own categories report expected conditions (no backend, no keyring).
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool ours = context.category && QByteArray(context.category).startsWith("tavlopos.");
    if (!ours && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg))
        ++g_warnings;
    g_previousHandler(type, context, message);
}

void printHelp()
{
    std::puts("Usage: tavlopos [options]\n"
              "  --backend-origin URL   backend origin (https, or http on loopback)\n"
              "  --product-page URL     the product's web page (update prompt)\n"
              "  --whatsapp-base URL    WhatsApp click-to-chat base address\n"
              "  --support-email ADDR   support e-mail shown on the about pages\n"
              "  --company-name NAME    who provides the app (privacy policy, terms)\n"
              "  --config FILE          config file (INI) with the same settings\n"
              "  --self-test            open every screen once, then quit (non-zero on warnings)\n"
              "Environment: TAVLOPOS_BACKEND_ORIGIN, TAVLOPOS_PRODUCT_PAGE,\n"
              "TAVLOPOS_WHATSAPP_BASE, TAVLOPOS_SUPPORT_EMAIL, TAVLOPOS_COMPANY_NAME,\n"
              "TAVLOPOS_CONFIG.");
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // Buffers of a few megabytes (an answer read as it arrives, its batches)
    // are mapped and given back when freed, instead of staying in the heap
    // between longer-lived rows: the allocator would otherwise raise this
    // threshold as such buffers are freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Debug output of our categories is opt-in (QT_LOGGING_RULES="tavlopos.*.debug=true").
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("tavlopos.*.debug=false"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("TavloPOS"));
    QGuiApplication::setApplicationName(QStringLiteral("TavloPOS"));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(AppConfig::appVersion));
    // The installed desktop entry: Wayland shells match the window to it by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tavlopos.TavloPOS"));
    Application::setUpLook();

    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        printHelp();
        return 0;
    }
    const bool selfTest = arguments.contains(QStringLiteral("--self-test"));
    if (selfTest)
        g_previousHandler = qInstallMessageHandler(countingHandler);

    const AppConfig config = AppConfig::load(arguments, QProcessEnvironment::systemEnvironment());
    if (const auto problem = config.validate()) {
        std::fprintf(stderr, "tavlopos: %s\n", qPrintable(*problem));
        return 2;
    }

    Application::registerServices(config);
    int exitCode = 0;
    {
        QQmlApplicationEngine engine;
        if (!Application::start(engine)) {
            std::fprintf(stderr, "tavlopos: the window could not be loaded\n");
            Application::shutdown();
            return 1;
        }
        if (selfTest)
            SelfTest::start(*locator().get<GlobalServices>().navigator(),
                            engine.rootObjects().value(0), g_warnings);
        exitCode = QGuiApplication::exec();
    }
    Application::shutdown();
    return exitCode;
}
