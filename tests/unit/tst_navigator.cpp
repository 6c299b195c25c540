/*
 * Drives the navigator through lookups, pushes and pops and checks the stack, the signals and the
 * results handed back. The plain stack tests use a Navigator of their own; those for sheets and
 * snackbars use a TestApp, whose GlobalServices works on the app's navigator. A push for a result
 * completes only when its page leaves the stack, so those tests queue the removal on a zero timer
 * before they start to wait.
 */
#include "app/globalservices.h"
#include "app/navigator.h"
#include "fakebackend.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

/** The route table, the stack and its results, and GlobalServices over it. */
class TestNavigator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolve_data();
    void resolve();
    void everyRouteOfTheTable();
    void stackOperations();
    void pushForResult();
    void resultIsEmptyWhenRemovedByReset();
    void loaderIsClosedByPop();
    void snackbarsNeedAScreen();
    void snackbarColours();
};

void TestNavigator::resolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("screen");
    QTest::newRow("root") << "/"
                          << "SplashScreen";
    QTest::newRow("sign-in") << "/sign-in"
                             << "SignInPage";
    // Names match exactly, slash and case included: "about" is a route, while "/about" further
    // down is not.
    QTest::newRow("no slash") << "about"
                              << "AboutOptionPage";
    QTest::newRow("switch account") << "Switch_Account"
                                    << "SwitchAccountPage";
    QTest::newRow("table") << "/table_page"
                           << "ReportTable";
    QTest::newRow("forgotten password") << "/forgotPassword"
                                        << "ForgotPasswordPage";
    // A name that matches no route is no error; it leads to the splash screen.
    QTest::newRow("unknown") << "/forgot-password"
                             << "SplashScreen";
    QTest::newRow("case matters") << "/Home"
                                  << "SplashScreen";
    QTest::newRow("slash matters") << "/about"
                                   << "SplashScreen";
    QTest::newRow("empty") << ""
                           << "SplashScreen";
}

void TestNavigator::resolve()
{
    QFETCH(QString, name);
    QFETCH(QString, screen);
    QCOMPARE(Navigator::resolve(name).screen, screen);
}

void TestNavigator::everyRouteOfTheTable()
{
    // The order counts as well as the names, so a route added to the table has to be added here at
    // the same place.
    const QStringList expected = {"/sign-in",
                                  "/home",
                                  "/create-product",
                                  "/party_list",
                                  "/search-product-list-screen",
                                  "about",
                                  "/reports_page",
                                  "/expense",
                                  "default-preferences",
                                  "/onlineorder_list",
                                  "/create_expense",
                                  "/create_party",
                                  "/create_sale",
                                  "/create_estimate",
                                  "/create_purchase",
                                  "/checkout",
                                  "/create_sale_return",
                                  "Switch_Account",
                                  "/party_credit",
                                  "changepassword",
                                  "/billing-list",
                                  "set-pin",
                                  "/table_page",
                                  "/forgotPassword",
                                  "/pdf-preview",
                                  "/bluetooth-printers"};
    QStringList names;
    for (const Route &route : Navigator::routeTable())
        names.append(route.name);
    QCOMPARE(names, expected);
    // A screen without its view opens the "not built yet" page; the splash is built.
    for (const Route &route : Navigator::routeTable()) {
        // The route is looked up again by its name, so resolve() is checked for each entry along
        // with the view.
        const QUrl view = Navigator::viewFor(Navigator::resolve(route.name));
        QVERIFY2(view.fileName() == route.screen + QStringLiteral(".qml") ||
                     view.fileName() == QStringLiteral("NotBuiltPage.qml"),
                 qPrintable(route.name));
    }
    // The root is not an entry of the table, so the loop above does not reach it.
    QCOMPARE(Navigator::viewFor(Navigator::resolve(QStringLiteral("/"))).fileName(),
             QStringLiteral("SplashScreen.qml"));
}

void TestNavigator::stackOperations()
{
    Navigator navigator;
    navigator.pushNamed(QStringLiteral("/"));
    // The replacement swaps the top entry, so "/" no longer appears in the names below.
    navigator.pushReplacementNamed(QStringLiteral("/home"));
    navigator.pushNamed(QStringLiteral("/create_sale"));
    navigator.pushNamed(QStringLiteral("/checkout"), QStringLiteral("args"));
    QCOMPARE(navigator.routeNames(), (QStringList{"/home", "/create_sale", "/checkout"}));
    QCOMPARE(navigator.entries().back().argument.toString(), QStringLiteral("args"));
    navigator.pop();
    QCOMPARE(navigator.currentRoute(), QStringLiteral("/create_sale"));
    // Clears both remaining entries, "/home" and "/create_sale", before it pushes the new one.
    navigator.pushNamedAndRemoveAll(QStringLiteral("/sign-in"));
    QCOMPARE(navigator.routeNames(), QStringList{"/sign-in"});
    navigator.pop();
    navigator.pop(); // popping an empty stack is harmless
    QCOMPARE(navigator.depth(), 0);
}

void TestNavigator::pushForResult()
{
    Navigator navigator;
    navigator.pushNamed(QStringLiteral("/create_sale"));
    // Queued first, because waitFor() blocks. The lambda runs inside its event loop, when the
    // awaited page is already on the stack.
    QTimer::singleShot(0, &navigator, [&] {
        navigator.pushNamed(QStringLiteral("/other")); // a page above it, popped first
        // This value belongs to "/other", the top entry, for which nobody waits. Only the next pop
        // removes the awaited page and delivers its result.
        navigator.pop(QStringLiteral("not mine"));
        navigator.pop(QVariant::fromValue(QStringList{"picked"}));
    });
    const QVariant result =
        QCoro::waitFor(navigator.pushNamedForResult(QStringLiteral("/search-product-list-screen")));
    QCOMPARE(result.toStringList(), QStringList{"picked"});
    QCOMPARE(navigator.routeNames(), QStringList{"/create_sale"});
}

void TestNavigator::resultIsEmptyWhenRemovedByReset()
{
    Navigator navigator;
    // Runs once the wait below has begun, and removes "/checkout" without a pop that could carry a
    // value.
    QTimer::singleShot(0, &navigator,
                       [&] { navigator.pushNamedAndRemoveAll(QStringLiteral("/sign-in")); });
    const QVariant result =
        QCoro::waitFor(navigator.pushNamedForResult(QStringLiteral("/checkout")));
    // The waiting caller is still resumed, with an invalid QVariant; otherwise waitFor() would not
    // return.
    QVERIFY(!result.isValid());
}

void TestNavigator::loaderIsClosedByPop()
{
    FakeBackend backend;
    TestApp app(backend);
    // The spies have to be connected before the loader opens, or its signal would be missed.
    QSignalSpy opened(&app.navigator(), &Navigator::sheetRequested);
    QSignalSpy closed(&app.navigator(), &Navigator::sheetClosed);
    QSignalSpy pagePops(&app.navigator(), &Navigator::popRequested);
    app.globals().showBottomSheetLoader();
    QCOMPARE(opened.size(), 1);
    // The loader takes a stack entry of its own, on top of the "/" that TestApp has mounted.
    QCOMPARE(app.navigator().depth(), 2);
    // Popping acts on the top entry, here the sheet, so sheetClosed is emitted and popRequested is
    // not.
    app.navigator().pop();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(pagePops.size(), 0);
    QCOMPARE(app.navigator().routeNames(), QStringList{"/"});
}

void TestNavigator::snackbarsNeedAScreen()
{
    FakeBackend backend;
    // Without a mounted screen the stack is empty, and both calls below are dropped, not kept for
    // later.
    TestApp app(backend, /*mountScreen=*/false);
    app.globals().errorSnackBar(QStringLiteral("lost"));
    app.globals().showBottomSheetLoader();
    QVERIFY(app.snacks().isEmpty());
    QCOMPARE(app.navigator().depth(), 0);
    // Once a page is on the stack, the next snackbar is recorded.
    app.navigator().pushNamed(QStringLiteral("/"));
    app.globals().infoSnackBar(QStringLiteral("shown"));
    QCOMPARE(app.snackMessages(GlobalServices::SnackKind::Info), QStringList{"shown"});
}

void TestNavigator::snackbarColours()
{
    QCOMPARE(GlobalServices::colorFor(GlobalServices::SnackKind::Info),
             QColor(QStringLiteral("#F57C00")));
    // Only the info colour is fixed exactly; error and success just need a strong red or green
    // channel.
    QCOMPARE(GlobalServices::colorFor(GlobalServices::SnackKind::Error).red() > 200, true);
    QCOMPARE(GlobalServices::colorFor(GlobalServices::SnackKind::Success).green() > 150, true);
}

// No view is loaded, only the file names of the views are compared, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestNavigator)
#include "tst_navigator.moc"
