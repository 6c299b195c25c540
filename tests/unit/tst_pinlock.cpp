/*
 * Checks the PIN lock from the requests of PinService up to the prompt and the settings screen.
 * PinValidation::guard() asks the backend whether the lock is on, opens the prompt sheet through
 * the navigator if it is, and finishes with true or false once the prompt is answered. The tests
 * play the user: they listen for sheetRequested and answer through a separate PinValidation
 * object, which works because the pending prompt is not tied to one instance. SetPinPage is driven
 * through its properties and judged by its snacks, its requests and the route stack. Backend and
 * app are renewed for each test row.
 */
#include "app/navigator.h"
#include "fakebackend.h"
#include "pages/pinvalidation.h"
#include "pages/setpinpage.h"
#include "services/pinservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

using Json = FakeBackend::Json;

/** The PIN requests, the prompt and guard of protected actions, and the PIN settings screen. */
class TestPinLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pinStatus_data();
    void pinStatus();
    void pinTravelsAsInteger_data();
    void pinTravelsAsInteger();

    void guard_data();
    void guard();
    void promptKeepsOpenWhenVerifyFails();
    void overlappingGuardsShareOnePrompt();

    void setPinChecks_data();
    void setPinChecks();
    void refusedChangeKeepsScreen();
    void deletePin_data();
    void deletePin();

private:
    // These two are plain private functions, not slots, so Qt Test does not run them as tests.
    void verifyOnPrompt(const QString &digits);
    void closePrompt();

    // Must outlive m_app, which is constructed on it; the declaration order and cleanup() both see
    // to that.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestPinLock::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestPinLock::cleanup()
{
    // App before backend, the reverse of init().
    m_app.reset();
    m_backend.reset();
}

void TestPinLock::pinStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("expected"); // 1 on, 0 off, -1 failed
    // The status may arrive as a bare JSON true or false, or as an object with a boolean "status";
    // both forms must decode alike.
    QTest::newRow("bare true") << 200 << "true" << 1;
    QTest::newRow("bare false") << 200 << "false" << 0;
    QTest::newRow("status true") << 200 << R"({"status": true})" << 1;
    QTest::newRow("status false") << 200 << R"({"status": false})" << 0;
    // The text "true" is not taken for the boolean. An unclear status is a failure, neither on nor
    // off.
    QTest::newRow("status as text") << 200 << R"({"status": "true"})" << -1;
    QTest::newRow("no status") << 200 << R"({"pin": true})" << -1;
    QTest::newRow("refused") << 401 << R"({"message": "Login again"})" << -1;
}

void TestPinLock::pinStatus()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, expected);
    // Sent as raw text with a JSON content type, so that the row's body arrives exactly as
    // written.
    m_backend->on("GET", "/api/v1/pinstatus",
                  FakeBackend::Reply::text(status, body.toStdString(), "application/json"));
    const std::optional<bool> result = QCoro::waitFor(PinService().pinStatus());
    // Folds the three outcomes into one number: true becomes 1, false 0 and an empty optional -1,
    // so a failed request cannot pass for "lock off".
    QCOMPARE(result.has_value() ? int(*result) : -1, expected);
}

void TestPinLock::pinTravelsAsInteger_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    // The PIN is sent as a number, so "012345" goes out as 12345.
    QTest::newRow("verify keeps no leading zero") << "verify"
                                                  << "/api/v1/verifypin"
                                                  << R"({"pin":12345})";
    // Setting a PIN posts to getpin, whatever that path suggests.
    QTest::newRow("set") << "set"
                         << "/api/v1/getpin"
                         << R"({"pin":12345})";
    // changePin() takes the old PIN first, but the body lists newPin first. Swapped arguments
    // would show up here, as the two values differ.
    QTest::newRow("change: new first") << "change"
                                       << "/api/v1/editpin"
                                       << R"({"newPin":654321,"oldPin":12345})";
    QTest::newRow("delete") << "delete"
                            << "/api/v1/deletepin"
                            << R"({"pin":12345})";
}

void TestPinLock::pinTravelsAsInteger()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QString, body);
    m_backend->onJson("POST", path.toStdString(), 200, {{"success", true}});
    const QString pin = QStringLiteral("012345");
    // verifyPin() has three outcomes: right, wrong and failed. QVERIFY on the optional would only
    // test that it holds a value and would accept false, hence the comparison with a filled true.
    if (operation == QLatin1String("verify"))
        QCOMPARE(QCoro::waitFor(PinService().verifyPin(pin)), std::optional<bool>(true));
    else if (operation == QLatin1String("set"))
        QVERIFY(QCoro::waitFor(PinService().setPin(pin)));
    else if (operation == QLatin1String("change"))
        QVERIFY(QCoro::waitFor(PinService().changePin(pin, QStringLiteral("654321"))));
    else
        QVERIFY(QCoro::waitFor(PinService().deletePin(pin)));
    QCOMPARE(QString::fromStdString(m_backend->lastRequest().body), body);
}

// Answers the open prompt the way the dialog would, through a PinValidation of its own.
void TestPinLock::verifyOnPrompt(const QString &digits)
{
    PinValidation prompt;
    prompt.verify(digits);
    // Runs the event loop until the answer is in; returning earlier would destroy the local prompt
    // while its request is still pending.
    QTRY_VERIFY(!prompt.busy());
}

// Dismisses the prompt without a PIN; the waiting guard() then finishes with false and shows no
// message.
void TestPinLock::closePrompt()
{
    PinValidation prompt;
    prompt.close();
}

void TestPinLock::guard_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("answer"); // what the user does at the prompt
    QTest::addColumn<bool>("proceeds");
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<QStringList>("snacks");
    // With the lock off the action goes ahead and the sheet is never requested.
    QTest::newRow("lock off: no prompt") << "false"
                                         << "" << true << false << QStringList{};
    QTest::newRow("lock on, right pin") << "true"
                                        << "right" << true << true << QStringList{};
    // A wrong PIN ends the guard with false and one message; the user is not asked a second time.
    QTest::newRow("lock on, wrong pin") << "true"
                                        << "wrong" << false << true << QStringList{"Incorrect pin"};
    QTest::newRow("lock on, closed") << "true"
                                     << "close" << false << true << QStringList{};
    // If the lock status cannot be read, the action is refused, no prompt opens and the server's
    // message is shown.
    QTest::newRow("status fails") << "fail"
                                  << "" << false << false << QStringList{"Session expired"};
}

void TestPinLock::guard()
{
    QFETCH(QString, status);
    QFETCH(QString, answer);
    QFETCH(bool, proceeds);
    QFETCH(bool, prompted);
    QFETCH(QStringList, snacks);

    if (status == QLatin1String("fail"))
        m_backend->onJson("GET", "/api/v1/pinstatus", 401, {{"message", "Session expired"}});
    else
        m_backend->onJson("GET", "/api/v1/pinstatus", 200,
                          {{"status", status == QLatin1String("true")}});
    // A wrong PIN is still a 200 reply, with "success" false, so "wrong" and "request failed" stay
    // two different cases.
    m_backend->onHandler("POST", "/api/v1/verifypin", [](const FakeBackend::Request &request) {
        return FakeBackend::Reply::json(200, {{"success", request.json()["pin"] == 123456}});
    });

    bool sawPrompt = false;
    connect(&m_app->navigator(), &Navigator::sheetRequested, this, [&](const QString &name) {
        // Other sheets are not the prompt and must not be counted or answered.
        if (name != QLatin1String(PinValidation::dialogName))
            return;
        sawPrompt = true;
        // The answer waits for the next turn of the event loop, so the code that emitted the
        // signal can finish opening the sheet first. The timer runs later, so answer is captured
        // by value.
        QTimer::singleShot(0, this, [&, answer] {
            if (answer == QLatin1String("right"))
                verifyOnPrompt(QStringLiteral("123456"));
            else if (answer == QLatin1String("wrong"))
                verifyOnPrompt(QStringLiteral("111111"));
            else
                closePrompt();
        });
    });

    // waitFor() runs the event loop, which is what lets the zero timer above fire and answer the
    // prompt while guard() is suspended.
    QCOMPARE(QCoro::waitFor(PinValidation::guard()), proceeds);
    QCOMPARE(sawPrompt, prompted);
    // In each row the stack must be back at the root, whether the sheet never opened, was answered
    // or was closed.
    QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), snacks);
}

void TestPinLock::promptKeepsOpenWhenVerifyFails()
{
    // A failed request, not a wrong PIN. The wrong PIN row of guard() ends with the sheet gone,
    // while here it must stay so that the user can try again.
    m_backend->onJson("POST", "/api/v1/verifypin", 500, {{"message", "Try again"}});
    // The sheet is pushed by hand because no guard() runs in this test.
    m_app->navigator().pushSheet(QString::fromLatin1(PinValidation::dialogName));
    PinValidation prompt;
    prompt.verify(QStringLiteral("123456"));
    QTRY_VERIFY(!prompt.busy());
    QCOMPARE(m_app->navigator().currentRoute(), QString::fromLatin1(PinValidation::dialogName));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), QStringList{"Try again"});
}

void TestPinLock::overlappingGuardsShareOnePrompt()
{
    using namespace std::chrono_literals;
    // A protected action tapped twice while the lock status is still on its way.
    m_backend->on("GET", "/api/v1/pinstatus",
                  FakeBackend::Reply::json(200, {{"status", true}}).after(50ms));
    m_backend->onHandler("POST", "/api/v1/verifypin", [](const FakeBackend::Request &request) {
        return FakeBackend::Reply::json(200, {{"success", request.json()["pin"] == 123456}});
    });
    // Counts the prompts instead of only noting one, as a second sheet is the very thing to
    // detect.
    int prompts = 0;
    connect(&m_app->navigator(), &Navigator::sheetRequested, this, [&](const QString &name) {
        if (name != QLatin1String(PinValidation::dialogName))
            return;
        ++prompts;
        QTimer::singleShot(0, this, [this] { verifyOnPrompt(QStringLiteral("123456")); });
    });

    // Both calls start before the event loop runs again, so the second one arrives while the first
    // still waits for the status.
    auto first = PinValidation::guard();
    auto second = PinValidation::guard();
    // The tasks are move-only, so each is handed over to waitFor() with std::move.
    QCOMPARE(QCoro::waitFor(std::move(first)), true);
    QCOMPARE(QCoro::waitFor(std::move(second)), true);
    QCOMPARE(prompts, 1);
    // The second guard joins the first one's status request too, not only its prompt.
    QCOMPARE(m_backend->requests("GET", "/api/v1/pinstatus").size(), size_t(1));
    // No prompt is left behind on the stack.
    QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});

    // The next protected action asks again.
    QCOMPARE(QCoro::waitFor(PinValidation::guard()), true);
    // Sharing ends with the prompt: a PIN accepted earlier is not remembered for later actions.
    QCOMPARE(prompts, 2);
}

void TestPinLock::setPinChecks_data()
{
    QTest::addColumn<bool>("changeMode");
    QTest::addColumn<QString>("oldPin");
    QTest::addColumn<QString>("newPin");
    QTest::addColumn<QString>("confirmPin");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("sentTo"); // "" when nothing is sent

    // Setting a first PIN needs no old one; oldPin is empty in this row and the request still goes
    // out.
    QTest::newRow("set") << false << ""
                         << "123456"
                         << "123456"
                         << "Pin lock has activated."
                         << "/api/v1/getpin";
    QTest::newRow("change") << true << "111111"
                            << "123456"
                            << "123456"
                            << "Pin lock has changed."
                            << "/api/v1/editpin";
    QTest::newRow("five digits") << false << ""
                                 << "12345"
                                 << "12345"
                                 << "Invalid pin"
                                 << "";
    // The repeat is checked for length as well, so this counts as "Invalid pin" and not as a
    // mismatch.
    QTest::newRow("five digits in the repeat") << false << ""
                                               << "123456"
                                               << "12345"
                                               << "Invalid pin"
                                               << "";
    QTest::newRow("old pin empty") << true << ""
                                   << "123456"
                                   << "123456"
                                   << "Invalid pin"
                                   << "";
    // Blanks are trimmed before the check, which leaves an empty old PIN, and that is refused in
    // change mode.
    QTest::newRow("old pin only blanks") << true << "   "
                                         << "123456"
                                         << "123456"
                                         << "Invalid pin"
                                         << "";
    QTest::newRow("mismatch") << false << ""
                              << "123456"
                              << "654321"
                              << "Pin does not match"
                              << "";
    // Both rules are broken here, and the row fixes which message wins.
    QTest::newRow("short and mismatched: length first") << false << ""
                                                        << "12345"
                                                        << "654321"
                                                        << "Invalid pin"
                                                        << "";
    // " 123456 " is trimmed to "123456" before it is compared with the repeat, so the two match.
    QTest::newRow("blanks trimmed") << false << ""
                                    << " 123456 "
                                    << "123456"
                                    << "Pin lock has activated."
                                    << "/api/v1/getpin";
}

void TestPinLock::setPinChecks()
{
    QFETCH(bool, changeMode);
    QFETCH(QString, oldPin);
    QFETCH(QString, newPin);
    QFETCH(QString, confirmPin);
    QFETCH(QString, snack);
    QFETCH(QString, sentTo);
    // Both endpoints would accept, so a refused row can only fail because of the page's own
    // checks.
    m_backend->onJson("POST", "/api/v1/getpin", 200, {{"success", true}});
    m_backend->onJson("POST", "/api/v1/editpin", 200, {{"success", true}});
    // Puts the screen on the stack, so that the checks below can tell whether submit() closed it
    // or left it open.
    m_app->navigator().pushNamed(QStringLiteral("set-pin"), changeMode);

    SetPinPage page;
    page.setChangeMode(changeMode);
    // The property is set by name, so a misspelt name would still compile and only leave the real
    // one unset.
    page.setProperty("oldPin", oldPin);
    page.setProperty("newPin", newPin);
    page.setProperty("confirmPin", confirmPin);
    page.submit();
    // A sent PIN gets its message only after the reply, so this waits. The size of 1 also rules
    // out a second message.
    QTRY_COMPARE(m_app->snacks().size(), 1);
    QCOMPARE(m_app->snacks().first().message, snack);
    if (sentTo.isEmpty()) {
        // Nothing at all may be sent, not even to the endpoint of the other mode.
        QVERIFY(m_backend->requests().empty());
        QCOMPARE(m_app->snacks().first().kind, GlobalServices::SnackKind::Error);
        QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("set-pin"));
    } else {
        QCOMPARE(m_backend->requests().size(), size_t(1));
        QCOMPARE(QString::fromStdString(m_backend->lastRequest().path), sentTo);
        QCOMPARE(m_app->snacks().first().kind, GlobalServices::SnackKind::Success);
        QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"}); // the screen closed
    }
}

void TestPinLock::refusedChangeKeepsScreen()
{
    // The server's own message must be shown, and the screen stays so that the entries can be
    // corrected.
    m_backend->onJson("POST", "/api/v1/editpin", 400, {{"message", "Old pin is wrong"}});
    m_app->navigator().pushNamed(QStringLiteral("set-pin"), true);
    SetPinPage page;
    page.setChangeMode(true);
    page.setProperty("oldPin", QStringLiteral("999999"));
    page.setProperty("newPin", QStringLiteral("123456"));
    page.setProperty("confirmPin", QStringLiteral("123456"));
    page.submit();
    QTRY_VERIFY(!page.busy());
    QTRY_COMPARE(m_app->snacks().size(), 1);
    QCOMPARE(m_app->snacks().first().message, QStringLiteral("Old pin is wrong"));
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("set-pin"));
}

void TestPinLock::deletePin_data()
{
    QTest::addColumn<bool>("pinRight");
    QTest::addColumn<int>("deleteStatus");
    QTest::addColumn<QStringList>("snacks");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<QStringList>("routes");
    QTest::newRow("deleted") << true << 200 << QStringList{"Pin lock has deleted."} << false
                             << QStringList{"/"};
    // The reply body is an empty object, so this text does not come from the server. The dialog
    // stays open.
    QTest::newRow("delete refused")
        << true << 500 << QStringList{"pin is not deleted"} << true << QStringList{"/", "set-pin"};
    // The dialog closes but the screen remains. The status of 200 plays no part here, since the
    // delete request is not sent.
    QTest::newRow("wrong pin") << false << 200 << QStringList{"Incorrect pin"} << false
                               << QStringList{"/", "set-pin"};
}

void TestPinLock::deletePin()
{
    QFETCH(bool, pinRight);
    QFETCH(int, deleteStatus);
    QFETCH(QStringList, snacks);
    QFETCH(bool, dialogOpen);
    QFETCH(QStringList, routes);
    // The reply depends on the row and not on the PIN sent, so the same digits serve as the right
    // and the wrong PIN.
    m_backend->onJson("POST", "/api/v1/verifypin", 200, {{"success", pinRight}});
    m_backend->onJson("POST", "/api/v1/deletepin", deleteStatus, Json::object());
    m_app->navigator().pushNamed(QStringLiteral("set-pin"), true);

    SetPinPage page;
    page.setChangeMode(true);
    page.openDeleteDialog();
    // The blanks around the PIN must be gone by the time it is sent; the body checked at the end
    // is {"pin":123456}.
    page.deletePin(QStringLiteral(" 123456 "));
    QTRY_VERIFY(!page.busy());
    // Comparing the sizes first keeps the loop below from reading past the end of the shown
    // snacks.
    QCOMPARE(m_app->snacks().size(), snacks.size());
    for (int i = 0; i < snacks.size(); ++i)
        QCOMPARE(m_app->snacks().at(i).message, snacks.at(i));
    QCOMPARE(page.deleteDialogOpen(), dialogOpen);
    QCOMPARE(m_app->navigator().routeNames(), routes);
    // Verification comes first, and a PIN that fails it must not lead to a delete request.
    QCOMPARE(m_backend->requests("POST", "/api/v1/deletepin").size(), size_t(pinRight ? 1 : 0));
    if (pinRight)
        QCOMPARE(m_backend->requests("POST", "/api/v1/deletepin").front().body,
                 std::string(R"({"pin":123456})"));
}

QTEST_GUILESS_MAIN(TestPinLock)
#include "tst_pinlock.moc"
