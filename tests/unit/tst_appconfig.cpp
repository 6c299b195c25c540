/*
 * Checks how the application's settings are put together and which backend addresses it accepts.
 * The precedence test writes a settings file into a temporary directory, builds an environment and
 * an argument list by hand, and compares what AppConfig::load() makes of them: option before
 * environment, environment before file, file before built-in default. The origin test fills a
 * config directly and expects isAllowedBackendOrigin() and validate() to agree on each address.
 */
#include "app/appconfig.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

/** Where settings come from, and which backend origins are allowed. */
class TestAppConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs the two by the _data suffix: it runs precedence() once for each row that
    // precedence_data() adds.
    void precedence_data();
    void precedence();
    void defaults();
    void origin_data();
    void origin();
};

void TestAppConfig::precedence_data()
{
    // An empty environment or file cell means that source is left out altogether, not that it is
    // set to an empty value.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    const QString fromFile = QStringLiteral("https://file.example");
    QTest::newRow("file only") << QStringList{} << QString() << fromFile << fromFile;
    QTest::newRow("environment over file")
        << QStringList{} << "https://env.example" << fromFile << "https://env.example";
    QTest::newRow("option over both") << QStringList{"--backend-origin", "https://cli.example"}
                                      << "https://env.example" << fromFile << "https://cli.example";
    QTest::newRow("option with =") << QStringList{"--backend-origin=https://eq.example"}
                                   << QString() << QString() << "https://eq.example";
    QTest::newRow("nothing: default")
        << QStringList{} << QString() << QString() << "http://127.0.0.1:8787";
}

void TestAppConfig::precedence()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString configPath = dir.filePath(QStringLiteral("tavlopos.conf"));
    // Without a file value nothing is written, yet the environment still names the path, so load()
    // must cope with a settings file that does not exist. The block also closes the file, which
    // flushes it, before load() reads it.
    if (!file.isEmpty()) {
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(("backendOrigin=" + file + "\nwhatsAppBase=https://chat.example/\n").toUtf8());
    }
    // Starts out empty, so variables set on the developer's machine cannot change the result.
    QProcessEnvironment env;
    env.insert(QStringLiteral("TAVLOPOS_CONFIG"), configPath);
    if (!environment.isEmpty())
        env.insert(QStringLiteral("TAVLOPOS_BACKEND_ORIGIN"), environment);
    const AppConfig config = AppConfig::load(QStringList{"tavlopos"} + arguments, env);
    QCOMPARE(config.backendOrigin.toString(), expected);
    // Only the file sets this value, so the check shows that the file is still read when an option
    // or variable overrides its origin.
    if (!file.isEmpty())
        QCOMPARE(config.whatsAppBase.toString(), QStringLiteral("https://chat.example/"));
}

void TestAppConfig::defaults()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("TAVLOPOS_CONFIG"), QStringLiteral("/nonexistent/tavlopos.conf"));
    const AppConfig config = AppConfig::load({QStringLiteral("tavlopos")}, env);
    QCOMPARE(config.whatsAppBase.toString(), QStringLiteral("https://wa.me/"));
    QVERIFY(!config.productPage.isEmpty());
    QVERIFY(config.supportEmail.contains(QLatin1Char('@')));
    QCOMPARE(config.companyName, QStringLiteral("TavloPOS"));
    QVERIFY(!config.validate().has_value());

    // The company name is a setting like the others; a blank one keeps the default.
    env.insert(QStringLiteral("TAVLOPOS_COMPANY_NAME"), QStringLiteral("Sharma Retail Pvt Ltd"));
    QCOMPARE(AppConfig::load({QStringLiteral("tavlopos")}, env).companyName,
             QStringLiteral("Sharma Retail Pvt Ltd"));
    // The environment still names another company here: a blank option does not fall back to it
    // but gives the built-in name.
    QCOMPARE(AppConfig::load({QStringLiteral("tavlopos"), QStringLiteral("--company-name= ")}, env)
                 .companyName,
             QStringLiteral("TavloPOS"));
}

void TestAppConfig::origin_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://api.tavlopos.example" << true;
    QTest::newRow("https with port") << "https://10.0.0.5:8443" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8787" << true;
    QTest::newRow("http loopback range") << "http://127.0.0.2" << true;
    QTest::newRow("http localhost") << "http://localhost:8787" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:8787" << true;
    QTest::newRow("http on the network") << "http://192.168.1.10:8787" << false;
    QTest::newRow("http public host") << "http://api.tavlopos.example" << false;
    // The host merely begins with "localhost", so comparing prefixes would wrongly let it through.
    QTest::newRow("localhost lookalike") << "http://localhost.evil.example" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("garbage") << "not a url" << false;
}

void TestAppConfig::origin()
{
    QFETCH(QString, origin);
    QFETCH(bool, allowed);
    AppConfig config;
    config.backendOrigin = QUrl(origin);
    QCOMPARE(AppConfig::isAllowedBackendOrigin(config.backendOrigin), allowed);
    // validate() returns a value when something is wrong. The other fields keep their defaults, so
    // the origin alone decides.
    QCOMPARE(config.validate().has_value(), !allowed);
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
