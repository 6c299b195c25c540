#include "pages/pageobject.h"
#include "testapp.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

/** Something a page waits for: finished by the test, when the test says. */
class Gate final : public QObject
{
    Q_OBJECT
public:
    QCoro::Task<int> value()
    {
        const int result = co_await qCoro(this, &Gate::opened);
        co_return result;
    }
Q_SIGNALS:
    void opened(int value);
};

/** A screen with one property and one operation that waits for the gate. */
class SamplePage final : public PageObject
{
    Q_OBJECT
public:
    using PageObject::PageObject;

    void setTitle(const QString &title) { assign(m_title, title, &SamplePage::titleChanged); }

    QCoro::Task<> load(Gate *gate, int *seen, bool *after)
    {
        const BusyScope busy(this);
        const int value = co_await guarded(gate->value());
        *seen = value; // only while the page lives
        *after = true;
    }
    void start(Gate *gate, int *seen, bool *after) { launch(load(gate, seen, after)); }

    QString m_title;
    int openedCount = 0;

Q_SIGNALS:
    void titleChanged();

protected:
    void opened() override { ++openedCount; }
};

/** True when `task` ended with OwnerGone (QCoro::waitFor itself does not pass exceptions on). */
QCoro::Task<bool> endedByOwnerGone(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const tavlo::OwnerGone &) {
        co_return true;
    }
    co_return false;
}

} // namespace

/** The page-object base: the way on after an await, the busy flag, guarded writes, opening once. */
class TestPageObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goesOnWhileThePageLives();
    void endsQuietlyWhenThePageClosed();
    void busyWhileAnyOperationRuns();
    void assignEmitsOnlyOnChange();
    void opensOnce();
};

void TestPageObject::goesOnWhileThePageLives()
{
    Gate gate;
    SamplePage page;
    int seen = 0;
    bool after = false;
    page.start(&gate, &seen, &after);
    QVERIFY(page.busy());
    Q_EMIT gate.opened(42);
    QTRY_VERIFY(after);
    QCOMPARE(seen, 42);
    QVERIFY(!page.busy());
}

void TestPageObject::endsQuietlyWhenThePageClosed()
{
    Gate gate;
    auto *page = new SamplePage;
    SamplePage witness; // waits for the same answer and stays open
    int seen = 0;
    bool after = false;
    int witnessSeen = 0;
    bool witnessAfter = false;
    page->start(&gate, &seen, &after);
    witness.start(&gate, &witnessSeen, &witnessAfter);
    QVERIFY(page->busy());
    delete page; // the screen closes while its request is under way
    Q_EMIT gate.opened(42);
    // The answer reached both; the closed page's coroutine ended at its await.
    QTRY_VERIFY(witnessAfter);
    QCOMPARE(witnessSeen, 42);
    QCOMPARE(seen, 0);
    QVERIFY(!after);

    // Awaited directly, the end shows to the awaiter as OwnerGone.
    auto *another = new SamplePage;
    QCoro::Task<bool> ended = endedByOwnerGone(another->load(&gate, &seen, &after));
    delete another;
    Q_EMIT gate.opened(7);
    QVERIFY(QCoro::waitFor(std::move(ended)));
    QVERIFY(!after);
}

void TestPageObject::busyWhileAnyOperationRuns()
{
    Gate first;
    Gate second;
    SamplePage page;
    QSignalSpy busyChanges(&page, &PageObject::busyChanged);
    int seen = 0;
    bool after = false;
    page.start(&first, &seen, &after);
    page.start(&second, &seen, &after);
    QVERIFY(page.busy());
    Q_EMIT first.opened(1);
    QTRY_COMPARE(seen, 1);
    QVERIFY(page.busy());
    Q_EMIT second.opened(2);
    QTRY_COMPARE(seen, 2);
    QVERIFY(!page.busy());
    QCOMPARE(busyChanges.size(), 2); // on, then off
}

void TestPageObject::assignEmitsOnlyOnChange()
{
    SamplePage page;
    QSignalSpy changes(&page, &SamplePage::titleChanged);
    page.setTitle(QStringLiteral("Sales"));
    page.setTitle(QStringLiteral("Sales"));
    page.setTitle(QStringLiteral("Purchase"));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(page.m_title, QStringLiteral("Purchase"));
}

void TestPageObject::opensOnce()
{
    SamplePage page;
    QVERIFY(!page.isOpen());
    page.componentComplete();
    page.open();
    QCOMPARE(page.openedCount, 1);
    QVERIFY(page.isOpen());
}

QTEST_GUILESS_MAIN(TestPageObject)

#include "tst_pageobject.moc"
