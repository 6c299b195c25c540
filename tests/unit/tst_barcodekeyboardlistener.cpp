#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "fakebackend.h"
#include "platform/barcodekeyboardlistener.h"
#include "testapp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

/** A clock the test moves by hand. */
struct ManualClock
{
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    [[nodiscard]] BarcodeKeyboardListener::Clock fn()
    {
        return [this] {
            return now;
        };
    }
};

/**
 * Types a script into `window`. Tokens, separated by blanks: one character
 * (a click of its key), "Enter", "KPEnter", "KP5" (keypad 5), "F1", "Left",
 * "Tab", "Shift" (Left Shift held while the next character is typed, then
 * released), "+N" (the clock moves N milliseconds), "v7" (only the press of
 * 7), "^7" (only its release).
 */
void type(QWindow *window, ManualClock &clock, const QString &script)
{
    Qt::KeyboardModifiers held;
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('+')) && token.size() > 1) {
            clock.now += std::chrono::milliseconds(token.mid(1).toInt());
        } else if (token == QLatin1String("Enter")) {
            QTest::keyClick(window, Qt::Key_Return);
        } else if (token == QLatin1String("KPEnter")) {
            QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (token.startsWith(QLatin1String("KP"))) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key(Qt::Key_0 + token.mid(2).toInt()),
                                token.mid(2), Qt::KeypadModifier);
        } else if (token == QLatin1String("F1")) {
            QTest::keyClick(window, Qt::Key_F1);
        } else if (token == QLatin1String("Left")) {
            QTest::keyClick(window, Qt::Key_Left);
        } else if (token == QLatin1String("Tab")) {
            QTest::keyClick(window, Qt::Key_Tab);
        } else if (token == QLatin1String("Shift")) {
            QTest::keyPress(window, Qt::Key_Shift);
            held = Qt::ShiftModifier;
        } else if (token.size() == 2 &&
                   (token[0] == QLatin1Char('v') || token[0] == QLatin1Char('^'))) {
            const auto key = Qt::Key(token[1].toUpper().unicode());
            QTest::sendKeyEvent(token[0] == QLatin1Char('v') ? QTest::Press : QTest::Release,
                                window, key, token.mid(1), {});
        } else {
            const QString text = held ? token.toUpper() : token;
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key(token[0].toUpper().unicode()), text,
                                held);
            if (held) {
                QTest::keyRelease(window, Qt::Key_Shift);
                held = {};
            }
        }
    }
}

/** Lets the listener's collector run over what was typed. */
void collect()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace

/** The keyboard-wedge scanner listener: characters, gaps, ignored keys, covered screens. */
class TestBarcodeKeyboardListener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void codes_data();
    void codes();
    void gapComesFromDelaysByDefault();
    void eachKeyCountsOnceThroughItems();
    void coveredScreenIgnoresScans();
    void keepsRunningAfterAFailingCallback();
    void stopsWithItsScreen();

private:
    std::unique_ptr<QWindow> m_window;
};

void TestBarcodeKeyboardListener::init()
{
    m_window = std::make_unique<QWindow>();
    m_window->resize(100, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestBarcodeKeyboardListener::cleanup()
{
    m_window.reset();
}

void TestBarcodeKeyboardListener::codes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // The gap is 400 ms here; the clock moves only where the script says.
    QTest::newRow("8901 within the gap")
        << "8 +300 9 +300 0 +300 1 +300 Enter" << QStringList{"8901"};
    QTest::newRow("a pause longer than the gap drops what came before")
        << "1 2 +500 3 4 Enter" << QStringList{"34"};
    QTest::newRow("a pause of exactly the gap keeps it") << "1 +400 2 Enter" << QStringList{"12"};
    QTest::newRow("a pause before Enter drops the code") << "5 6 +401 Enter" << QStringList{""};
    QTest::newRow("Enter alone gives the empty code") << "Enter" << QStringList{""};
    QTest::newRow("two codes in a row") << "1 2 Enter 3 4 Enter" << QStringList{"12", "34"};
    QTest::newRow("function, arrow, tab and keypad keys are ignored")
        << "1 F1 Left Tab KP5 2 KPEnter 3 Enter" << QStringList{"123"};
    QTest::newRow("Shift adds no character, only changes the next")
        << "Shift a b Enter" << QStringList{"Ab"};
    QTest::newRow("key releases add nothing") << "v7 ^7 ^8 ^9 Enter" << QStringList{"7"};
    QTest::newRow("no Enter, no code") << "1 2 3" << QStringList{};
}

void TestBarcodeKeyboardListener::codes()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    QObject page;
    QStringList codes;
    ManualClock clock;
    BarcodeKeyboardListener listener(
        &page, [&codes](const QString &code) { codes.append(code); }, 400ms);
    listener.setClock(clock.fn());

    type(m_window.get(), clock, script);
    collect();
    QCOMPARE(codes, expected);
}

void TestBarcodeKeyboardListener::gapComesFromDelaysByDefault()
{
    const auto saved = Delays::scannerGap;
    Delays::scannerGap = 50ms;
    QObject page;
    QStringList codes;
    ManualClock clock;
    auto *listener =
        new BarcodeKeyboardListener(&page, [&codes](const QString &code) { codes.append(code); });
    Delays::scannerGap = saved;
    QCOMPARE(listener->bufferDuration(), 50ms);
    listener->setClock(clock.fn());

    type(m_window.get(), clock, "1 2 +60 3 Enter");
    collect();
    QCOMPARE(codes, QStringList{"3"});
}

void TestBarcodeKeyboardListener::eachKeyCountsOnceThroughItems()
{
    // A focused text field: the key travels window -> item -> parents, and
    // is still taken once; the field gets it too. Keys typed by hand are the field's.
    QQuickWindow window;
    window.resize(200, 100);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { width: 200; height: 100\n"
                      "  property alias input: input\n"
                      "  TextInput { id: input; anchors.fill: parent; focus: true } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(root.get());
    item->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    auto *input = root->property("input").value<QQuickItem *>();
    input->forceActiveFocus();

    QObject page;
    QStringList codes;
    ManualClock clock;
    auto *listener =
        new BarcodeKeyboardListener(&page, [&codes](const QString &code) { codes.append(code); });
    listener->setClock(clock.fn());

    // At a scanner's pace the code counts, and the field gets it too.
    type(&window, clock, "4 2 Enter");
    collect();
    QCOMPARE(codes, QStringList{"42"});
    QCOMPARE(input->property("text").toString(), QStringLiteral("42"));

    // Typed by hand into the field: the field's alone, even at the scanner's
    // own gap (a quantity of 12 is not the product whose code is 12).
    input->setProperty("text", QString());
    type(&window, clock, "1 +300 2 +300 Enter");
    collect();
    QCOMPARE(codes, (QStringList{"42", ""}));
    QCOMPARE(input->property("text").toString(), QStringLiteral("12"));

    // Without a text field in focus, the same pace makes a code.
    input->setFocus(false);
    window.contentItem()->forceActiveFocus();
    type(&window, clock, "1 +300 2 +300 Enter");
    collect();
    QCOMPARE(codes, (QStringList{"42", "", "12"}));
}

void TestBarcodeKeyboardListener::coveredScreenIgnoresScans()
{
    FakeBackend backend;
    TestApp app(backend);
    Navigator &navigator = app.navigator();
    navigator.pushNamed(Routes::createSale);

    QObject salePage;
    QStringList codes;
    ManualClock clock;
    auto *listener = new BarcodeKeyboardListener(
        &salePage, [&codes](const QString &code) { codes.append(code); });
    listener->setClock(clock.fn());

    type(m_window.get(), clock, "1 1 Enter");
    collect();
    QCOMPARE(codes, QStringList{"11"});

    // Checkout over the sale: the next customer's item is not added to the bill being paid.
    navigator.pushNamed(Routes::checkout);
    QVERIFY(!listener->isOnTop());
    type(m_window.get(), clock, "2 2 Enter");
    collect();
    QCOMPARE(codes, QStringList{"11"});

    // Half a code typed before the checkout opened does not join the next one.
    navigator.pop();
    type(m_window.get(), clock, "3");
    navigator.pushNamed(Routes::checkout);
    type(m_window.get(), clock, "4");
    navigator.pop();
    type(m_window.get(), clock, "5 Enter");
    collect();
    QCOMPARE(codes, (QStringList{"11", "5"}));

    // Sheets count as covering: a PIN typed into its prompt is never a code.
    const int loader = app.globals().showBottomSheetLoader();
    type(m_window.get(), clock, "1 2 3 4 5 6 Enter");
    collect();
    QCOMPARE(codes, (QStringList{"11", "5"}));
    app.globals().closeLoader(loader);
    QVERIFY(listener->isOnTop());
    type(m_window.get(), clock, "6 Enter");
    collect();
    QCOMPARE(codes, (QStringList{"11", "5", "6"}));
}

void TestBarcodeKeyboardListener::keepsRunningAfterAFailingCallback()
{
    QObject page;
    QStringList codes;
    ManualClock clock;
    auto *listener = new BarcodeKeyboardListener(&page, [&codes](const QString &code) {
        codes.append(code);
        if (codes.size() == 1)
            throw std::runtime_error("lookup could not start");
    });
    listener->setClock(clock.fn());

    type(m_window.get(), clock, "1 Enter 2 Enter");
    collect();
    QCOMPARE(codes, (QStringList{"1", "2"}));
    QVERIFY(listener->scannedChars().isEmpty());
}

void TestBarcodeKeyboardListener::stopsWithItsScreen()
{
    QStringList codes;
    ManualClock clock;
    {
        QObject page;
        new BarcodeKeyboardListener(&page, [&codes](const QString &code) { codes.append(code); });
        type(m_window.get(), clock, "7");
    }
    // The screen closed with a character queued: nothing is delivered, nothing crashes.
    type(m_window.get(), clock, "8 Enter");
    collect();
    QCOMPARE(codes, QStringList{});
}

QTEST_MAIN(TestBarcodeKeyboardListener)
#include "tst_barcodekeyboardlistener.moc"
