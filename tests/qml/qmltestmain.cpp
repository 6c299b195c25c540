// The Qt Quick Test runner: the application's QML modules, the process-wide
// objects wired against a fake backend, and a "TestContext" singleton through
// which a QML test scripts the backend and reads what was shown.
// Any QML warning fails the run.

#include "app/application.h"
#include "app/qmlplugins.h"
#include "qmltestcontext.h"

#include <QQmlEngine>
#include <QtQuickTest>

#include <cstdio>

namespace {

int g_qmlWarnings = 0;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if ((type == QtWarningMsg || type == QtCriticalMsg) &&
        (category == QLatin1String("qml") || category == QLatin1String("js") ||
         category == QLatin1String("default") || category.startsWith(QLatin1String("qt.qml"))))
        ++g_qmlWarnings;
    g_previous(type, context, message);
}

} // namespace

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        Application::setUpLook();
        g_previous = qInstallMessageHandler(handler);
        m_context = new QmlTestContext(this);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterSingletonInstance("TavloPOS.Test", 1, 0, "TestContext", m_context);
    }

    void cleanupTestCase()
    {
        if (g_qmlWarnings > 0)
            qFatal("%d QML warning(s) were logged; a view must load and run without warnings",
                   g_qmlWarnings);
    }

private:
    QmlTestContext *m_context = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(tavlopos, Setup)

#include "qmltestmain.moc"
