/*
 * Tests a list model that loads its records page by page, mostly with answers the test hands out
 * itself. ScriptedFetch parks each request until answer() releases it, so a test decides when and
 * in which order answers reach the model. Fixture joins such a script to a model of texts, a model
 * tester and signal spies. After an answer, checks wait with the QTRY macros, which run the event
 * loop until the model has caught up. The last tests send product requests through a real
 * HttpClient to a FakeBackend, and one binds the model to QML.
 */
#include "fakebackend.h"
#include "models/product.h"
#include "net/httpclient.h"
#include "state/pagedlistmodel.h"
#include "testapp.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <condition_variable>
#include <mutex>

// The views load the C++ types of the core QML module.
Q_IMPORT_QML_PLUGIN(TavloPOS_CorePlugin)
using Json = FakeBackend::Json;
using PageRequest = PagedListModelBase::PageRequest;
using TextList = PagedListModel<QString>;

/** Opens once: the answer of one scripted fetch may go. */
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // Not remembered: it wakes only a fetch that is already waiting, so a request has to exist
    // before it is answered.
    void opened();
};

/**
 * A fetch whose answers the test gives one by one, in any order: every request
 * waits until `answer(i, page)`.
 */
class ScriptedFetch
{
public:
    // Owned jointly by the list of calls and the waiting coroutine, so the gate exists for as long
    // as either needs it.
    struct Call
    {
        PageRequest request;
        Gate gate;
        // Empty until the test has answered, which also lets a test ask whether a call was
        // answered.
        std::optional<TextList::Page> page;
    };

    TextList::Fetch fetch()
    {
        // The lambda only forwards to a static function. Parameters are copied into a coroutine's
        // frame but lambda captures are not, so a coroutine lambda would depend on the life of the
        // lambda object. The script itself must still outlive the calls it runs.
        return [this](PageRequest request) {
            return run(this, std::move(request));
        };
    }

    void answer(size_t call, TextList::Page page)
    {
        // Calls are numbered from 0 in the order they were asked. On a bad index QVERIFY fails the
        // test but leaves just this helper; the test function goes on.
        QVERIFY(call < calls.size());
        // The page has to be in place before the signal, because the woken coroutine reads it
        // without a check.
        calls[call]->page = std::move(page);
        Q_EMIT calls[call]->gate.opened();
    }

    // Held by pointer because a Gate is a QObject and cannot be moved when the vector grows.
    std::vector<std::shared_ptr<Call>> calls;

private:
    static QCoro::Task<TextList::Page> run(ScriptedFetch *self, PageRequest request)
    {
        auto call = std::make_shared<Call>();
        call->request = std::move(request);
        // Recorded before the wait, so a test sees the request as soon as fetchMore() returns.
        self->calls.push_back(call);
        co_await qCoro(&call->gate, &Gate::opened);
        // Copies the page and leaves the original in the call, where olderAnswerIsDropped() looks
        // for it afterwards.
        co_return *call->page;
    }
};

/** Records "a1", "a2", ... */
QList<QString> texts(const QString &prefix, int from, int to)
{
    // Both ends are included: texts("a", 4, 5) gives a4 and a5. With from above to the list is
    // empty.
    QList<QString> list;
    for (int i = from; i <= to; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

std::vector<TextList::Role> textRoles()
{
    // The position sets the role number: "text" is Qt::UserRole + 1 and "length" Qt::UserRole + 2.
    return {{"text",
             [](const QString &t) {
                 return QVariant(t);
             }},
            {"length", [](const QString &t) {
                 return QVariant(int(t.size()));
             }}};
}

/** A model of texts over a scripted fetch, checked by the model tester. */
struct Fixture
{
    // The default page size of 3 decides what counts as a full page in most tests here: three
    // records promise another page, fewer end the list.
    explicit Fixture(int pageSize = 3)
        : model(script.fetch(), textRoles(), pageSize),
          tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          reset(&model, &QAbstractItemModel::modelReset)
    {}
    [[nodiscard]] QStringList rows() const { return QStringList(model.records()); }

    // The order of these members matters. The model's constructor takes its fetch from the script,
    // and the tester and spies watch the model, so each must be built after what it uses and is
    // destroyed before it.
    ScriptedFetch script;
    TextList model;
    QAbstractItemModelTester tester;
    QSignalSpy inserted;
    QSignalSpy reset;
};

/** Paged lists: append, replace on search, the latest request wins, failures keep the page. */
class TestPagedListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void appendsPagesWithoutReset();
    void fetchMoreWhileLoadingAsksOnce();
    void searchReplacesTheRows();
    void longerReplacementInsertsTheRest();
    void olderAnswerIsDropped_data();
    void olderAnswerIsDropped();
    void failureKeepsThePage_data();
    void failureKeepsThePage();
    void failedSearchIsAskedAgain();
    void lastPageEndsPaging();
    void keyListsARecordOnce();
    void recordEdits();
    void answerAfterTheModelIsGone();
    void immediateAnswer();
    void qmlDrivesTheList();

    void backendLateAnswerIsDropped();
    void backendFailureKeepsThePage();

private:
    // Declared before the app that is built on it. Both are made anew for each test, so no request
    // or queued answer carries over.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestPagedListModel::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
}

void TestPagedListModel::cleanup()
{
    // The app goes first, because it was built on the backend and may still use it while shutting
    // down.
    m_app.reset();
    m_backend.reset();
}

void TestPagedListModel::appendsPagesWithoutReset()
{
    Fixture f;
    QSignalSpy count(&f.model, &PagedListModelBase::countChanged);
    // An unread list claims to have more; otherwise a view would never ask for the first page.
    QVERIFY(f.model.hasMore());
    QVERIFY(!f.model.loading());

    f.model.fetchMore();
    QVERIFY(f.model.loading());
    QCOMPARE(f.script.calls.size(), size_t(1));
    QCOMPARE(f.script.calls[0]->request.page, 1);
    QCOMPARE(f.script.calls[0]->request.pageSize, 3);
    f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    // The answer reaches the model through a resumed coroutine, so the test waits for loading to
    // end instead of checking at once.
    QTRY_VERIFY(!f.model.loading());
    QCOMPARE(f.rows(), texts("a", 1, 3));
    QVERIFY(f.model.hasMore());

    f.model.fetchMore();
    QCOMPARE(f.script.calls.size(), size_t(2));
    QCOMPARE(f.script.calls[1]->request.page, 2);
    f.script.answer(1, TextList::Page::of(texts("a", 4, 5)));
    QTRY_COMPARE(f.model.count(), 5);
    QVERIFY(!f.model.hasMore()); // 2 < 3: the last page
    QCOMPARE(f.rows(), texts("a", 1, 5));
    // Row 4 is the fifth record, "a5", and its length role gives 2.
    QCOMPARE(f.model.data(f.model.index(4), Qt::UserRole + 1).toString(), QStringLiteral("a5"));
    QCOMPARE(f.model.data(f.model.index(4), Qt::UserRole + 2).toInt(), 2);
    QCOMPARE(f.model.roleNames().value(Qt::UserRole + 1), QByteArray("text"));

    // Appending must show up as insertions only. A reset would make a view drop its delegates and
    // lose its scroll position.
    QCOMPARE(f.reset.size(), 0);
    QCOMPARE(f.inserted.size(), 2);
    QCOMPARE(f.inserted.at(1).at(1).toInt(), 3); // rows 3..4 inserted
    QCOMPARE(f.inserted.at(1).at(2).toInt(), 4);
    // One change of count for each page that arrived, none for the requests themselves.
    QCOMPARE(count.size(), 2);

    f.model.fetchMore(); // nothing more to ask for
    QCOMPARE(f.script.calls.size(), size_t(2));
}

void TestPagedListModel::fetchMoreWhileLoadingAsksOnce()
{
    Fixture f;
    f.model.fetchMore();
    f.model.fetchMore();
    f.model.retry(); // no failure to retry
    // A request under way absorbs further ones. Views may call fetchMore() repeatedly while
    // scrolling, and a second request for page 1 would list its records twice.
    QCOMPARE(f.script.calls.size(), size_t(1));
    f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    QTRY_COMPARE(f.model.count(), 3);
}

void TestPagedListModel::searchReplacesTheRows()
{
    Fixture f;
    QSignalSpy query(&f.model, &PagedListModelBase::queryChanged);
    f.model.fetchMore();
    f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    QTRY_COMPARE(f.model.count(), 3);
    f.model.fetchMore();
    // One record is less than a page of 3, so paging has ended. The search below must open it
    // again.
    f.script.answer(1, TextList::Page::of(texts("a", 4, 4)));
    QTRY_VERIFY(!f.model.hasMore());

    f.model.search(QStringLiteral("tea"));
    QCOMPARE(query.size(), 1);
    QCOMPARE(f.model.query(), QStringLiteral("tea"));
    QVERIFY(f.model.hasMore());
    QCOMPARE(f.script.calls[2]->request.page, 1);
    QCOMPARE(f.script.calls[2]->request.query, QStringLiteral("tea"));
    QCOMPARE(f.model.count(), 4); // the old rows stay until the answer
    // Rows in both lists change in place, so a view keeps its delegates.
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QSignalSpy replaced(&f.model, &PagedListModelBase::replaced);
    // Two pages have been inserted by now. Comparing with this value shows that the replacement
    // inserts no rows.
    const int insertedBefore = static_cast<int>(f.inserted.size());
    // Three records replace four rows: rows 0 to 2 are reported as changed in one range, and row 3
    // is removed.
    f.script.answer(2, TextList::Page::of(texts("tea", 1, 3)));
    QTRY_VERIFY(!f.model.loading());
    QCOMPARE(f.rows(), texts("tea", 1, 3));
    QCOMPARE(f.reset.size(), 0);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 3);
    QCOMPARE(removed.at(0).at(2).toInt(), 3);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 2);
    QCOMPARE(f.inserted.size(), insertedBefore);
    QCOMPARE(replaced.size(), 1);

    // The next page continues the search.
    f.model.fetchMore();
    QCOMPARE(f.script.calls[3]->request.page, 2);
    QCOMPARE(f.script.calls[3]->request.query, QStringLiteral("tea"));
    // An empty page ends the paging and leaves the three rows alone, because it continues a search
    // instead of starting one.
    f.script.answer(3, TextList::Page::of({}));
    QTRY_VERIFY(!f.model.hasMore());
    QCOMPARE(f.model.count(), 3);

    // The query property does the same; reload asks the first page again.
    f.model.setQuery(QString());
    QCOMPARE(f.script.calls[4]->request.query, QString());
    // The same empty answer now empties the list, as it is the first page of a new query.
    f.script.answer(4, TextList::Page::of({}));
    QTRY_COMPARE(f.model.count(), 0);
    // Reloading works although the last page has been reached; it does not depend on hasMore().
    f.model.reload();
    QCOMPARE(f.script.calls[5]->request.page, 1);
}

void TestPagedListModel::longerReplacementInsertsTheRest()
{
    Fixture f;
    f.model.fetchMore();
    f.script.answer(0, TextList::Page::of(texts("a", 1, 2)));
    QTRY_COMPARE(f.model.count(), 2);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QSignalSpy replaced(&f.model, &PagedListModelBase::replaced);
    // Forgets the insertion of the first page, so only the replacement is counted.
    f.inserted.clear();

    f.model.search(QStringLiteral("tea"));
    // Three records replace two rows: rows 0 and 1 change in place and only row 2 is inserted.
    f.script.answer(1, TextList::Page::of(texts("tea", 1, 3)));
    QTRY_COMPARE(f.model.count(), 3);
    QCOMPARE(f.rows(), texts("tea", 1, 3));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(f.inserted.size(), 1);
    QCOMPARE(f.inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(f.inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(f.reset.size(), 0);
    QCOMPARE(replaced.size(), 1);
}

void TestPagedListModel::olderAnswerIsDropped_data()
{
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older answer arrives late") << false;
    QTest::newRow("older answer arrives first") << true;
}

void TestPagedListModel::olderAnswerIsDropped()
{
    QFETCH(bool, olderFirst);
    Fixture f;
    f.model.fetchMore();
    // The search does not wait for the page under way, so two requests are now open and only the
    // second may count.
    f.model.search(QStringLiteral("tea"));
    QCOMPARE(f.script.calls.size(), size_t(2));

    if (olderFirst) {
        f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
        f.script.answer(1, TextList::Page::of(texts("tea", 1, 2)));
    } else {
        f.script.answer(1, TextList::Page::of(texts("tea", 1, 2)));
        // Lets the newer answer settle first, so the older one arrives at a model that is no
        // longer loading.
        QTRY_VERIFY(!f.model.loading());
        f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    }
    QTRY_VERIFY(!f.model.loading());
    // Let the dropped answer through too, then look.
    QTRY_VERIFY(std::all_of(f.script.calls.begin(), f.script.calls.end(),
                            [](const auto &call) { return call->page.has_value(); }));
    // A filled page only shows that the test has answered. This gives the resumed coroutines a
    // chance to reach the model before the rows are checked.
    QCoreApplication::processEvents();
    QCOMPARE(f.rows(), texts("tea", 1, 2));
    // The two answers lead to different results here: the search found 2 of 3 and so ends the
    // list, while the dropped page was full and would have left hasMore() true.
    QVERIFY(!f.model.hasMore());
    // One page of the search has been read, so page 2 is next; the dropped answer has not moved
    // the counter.
    QCOMPARE(f.model.nextPage(), 2);
}

void TestPagedListModel::failureKeepsThePage_data()
{
    QTest::addColumn<bool>("byRetry");
    QTest::newRow("retry") << true;
    QTest::newRow("scrolling on") << false;
}

void TestPagedListModel::failureKeepsThePage()
{
    QFETCH(bool, byRetry);
    Fixture f;
    QSignalSpy error(&f.model, &PagedListModelBase::errorChanged);
    f.model.fetchMore();
    f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    QTRY_COMPARE(f.model.count(), 3);

    f.model.fetchMore();
    f.script.answer(1, TextList::Page::failure(QStringLiteral("No connection")));
    QTRY_VERIFY(!f.model.loading());
    QCOMPARE(f.model.error(), QStringLiteral("No connection"));
    QCOMPARE(error.size(), 1);
    QCOMPARE(f.rows(), texts("a", 1, 3));
    QVERIFY(f.model.hasMore());
    // The page counter moves only on success, so the failed page 2 is asked for again and no
    // records are skipped.
    QCOMPARE(f.model.nextPage(), 2);

    // Either way out of the failure has to send the same request: a retry button, or a view that
    // simply scrolls on.
    if (byRetry)
        f.model.retry();
    else
        f.model.fetchMore();
    QCOMPARE(f.script.calls.size(), size_t(3));
    QCOMPARE(f.script.calls[2]->request.page, 2);
    QCOMPARE(f.model.error(), QString()); // cleared while asking again
    f.script.answer(2, TextList::Page::of(texts("a", 4, 6)));
    QTRY_COMPARE(f.model.count(), 6);
    QCOMPARE(f.model.error(), QString());
    QCOMPARE(f.reset.size(), 0);
}

void TestPagedListModel::failedSearchIsAskedAgain()
{
    Fixture f;
    f.model.fetchMore();
    f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    QTRY_COMPARE(f.model.count(), 3);
    f.model.search(QStringLiteral("tea"));
    f.script.answer(1, TextList::Page::failure(QString()));
    QTRY_VERIFY(!f.model.error().isEmpty()); // a failure without a reason still shows one
    // The query is already "tea" but the old rows stay, since a failed search has nothing to put
    // in their place.
    QCOMPARE(f.rows(), texts("a", 1, 3));

    // The retry has to remember that the failed request was a first page. Appending its answer
    // would mix the search results with the old rows.
    f.model.retry();
    QCOMPARE(f.script.calls[2]->request.page, 1);
    QCOMPARE(f.script.calls[2]->request.query, QStringLiteral("tea"));
    f.script.answer(2, TextList::Page::of(texts("tea", 1, 1)));
    QTRY_COMPARE(f.rows(), texts("tea", 1, 1)); // replaced, not appended
}

void TestPagedListModel::lastPageEndsPaging()
{
    Fixture f(2);
    f.model.fetchMore();
    // Two records fill a page of 2 and would promise more. The second argument marks the page as
    // the last one and overrides that.
    f.script.answer(0, TextList::Page::of(texts("a", 1, 2), true));
    QTRY_COMPARE(f.model.count(), 2);
    QVERIFY(!f.model.hasMore());
}

void TestPagedListModel::keyListsARecordOnce()
{
    Fixture f;
    // The first two characters are the key, so "a1-again" counts as the record "a1".
    f.model.setKey([](const QString &t) { return t.left(2); });
    f.model.fetchMore();
    f.script.answer(0, TextList::Page::of({"a1", "a2", "a1-again"}));
    QTRY_COMPARE(f.rows(), (QStringList{"a1", "a2"}));
    // Fullness is judged by the three records received, not the two that were kept; otherwise a
    // repeated record would end the paging early.
    QVERIFY(f.model.hasMore()); // the page was full
    f.model.fetchMore();
    // A record that moved onto the next page, as happens when the data changes between requests,
    // is skipped, and the row already listed keeps its text.
    f.script.answer(1, TextList::Page::of({"a2-shifted", "a3", "a4"}));
    QTRY_COMPARE(f.rows(), (QStringList{"a1", "a2", "a3", "a4"}));

    // A removed record may come back; a replaced list starts afresh.
    QVERIFY(f.model.removeRecord(0));
    f.model.fetchMore();
    f.script.answer(2, TextList::Page::of({"a1"}));
    QTRY_COMPARE(f.rows(), (QStringList{"a2", "a3", "a4", "a1"}));
    f.model.reload();
    // "a3" was listed before the reload and still gets in, because the keys start afresh. "a3b"
    // has the same key within this page and is dropped: the first one wins.
    f.script.answer(3, TextList::Page::of({"a3", "a3b"}));
    QTRY_COMPARE(f.rows(), (QStringList{"a3"}));
}

void TestPagedListModel::recordEdits()
{
    Fixture f;
    f.model.fetchMore();
    f.script.answer(0, TextList::Page::of(texts("a", 1, 3)));
    QTRY_COMPARE(f.model.count(), 3);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&f.model, &PagedListModelBase::countChanged);

    QVERIFY(f.model.setRecord(1, QStringLiteral("b")));
    QVERIFY(f.model.removeRecord(0));
    // Rows outside the list, past the end or negative, are refused with false. The spies below
    // count one change and one removal, so the refused calls emitted nothing.
    QVERIFY(!f.model.setRecord(5, QStringLiteral("x")));
    QVERIFY(!f.model.removeRecord(-1));

    // The edit was made at row 1; removing row 0 then moved it to the front.
    QCOMPARE(f.rows(), (QStringList{"b", "a3"}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(removed.size(), 1);
    // Only the removal alters the count; replacing a record does not.
    QCOMPARE(count.size(), 1);
}

void TestPagedListModel::answerAfterTheModelIsGone()
{
    ScriptedFetch script;
    int answered = 0;
    {
        // A capturing lambda: its captures must outlive the model while it runs.
        const QString prefix = QStringLiteral("p");
        TextList model(
            [&script, &answered, prefix](PageRequest request) -> QCoro::Task<TextList::Page> {
                // The model is destroyed while the coroutine waits here. Once resumed it still
                // uses answered and prefix, which belong to the lambda object, so that object must
                // be kept alive for the running fetch.
                auto page = co_await script.fetch()(std::move(request));
                ++answered;
                co_return TextList::Page::of({prefix + page.records->value(0)});
            },
            textRoles());
        model.fetchMore();
    }
    script.answer(0, TextList::Page::of({"late"}));
    // Reaching 1 proves the fetch ran on to its end without a model to receive the page.
    QTRY_COMPARE(answered, 1);
}

void TestPagedListModel::immediateAnswer()
{
    TextList model(
        [](PageRequest request) -> QCoro::Task<TextList::Page> {
            // Never suspends, so the whole answer is handled inside fetchMore(). Page 1 gives "r1"
            // and page 2 "r2", each a full page of size 1, so there is always more to ask for.
            co_return TextList::Page::of(texts("r", request.page, request.page));
        },
        textRoles(), 1);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore();
    // Checked without waiting: a model that marked itself as loading after starting the fetch
    // would stay stuck here, and the second fetchMore() would be ignored.
    QVERIFY(!model.loading());
    model.fetchMore();
    QCOMPARE(QStringList(model.records()), (QStringList{"r1", "r2"}));
}

void TestPagedListModel::qmlDrivesTheList()
{
    Fixture f;
    QQmlEngine engine;
    // The module's QML files are in the application's resources, and the engine has to be told to
    // look there.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import QtQml.Models
        import TavloPOS.Core
        Instantiator {
            required property PagedListModel list
            readonly property bool busy: list.loading
            readonly property bool more: list.hasMore
            readonly property string failure: list.error
            readonly property int rows: list.count
            model: list
            delegate: QtObject {
                required property string text
            }
            function next() { list.fetchMore() }
            function again() { list.retry() }
            function find(text) { list.search(text) }
        }
    )",
                      QUrl());
    // The list is a required property, so it must be given at creation. It is passed as a pointer
    // to the base class, the type the bindings work with; the template itself is unknown to QML.
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("list"),
          QVariant::fromValue(static_cast<PagedListModelBase *>(&f.model))}}));
    QVERIFY2(view, qPrintable(component.errorString()));

    // The root object exists only as QML, so its functions are called by name. Each one forwards
    // to the model.
    QMetaObject::invokeMethod(view.get(), "next");
    QVERIFY(view->property("busy").toBool());
    f.script.answer(0, TextList::Page::failure(QStringLiteral("Offline")));
    QTRY_COMPARE(view->property("failure").toString(), QStringLiteral("Offline"));
    QVERIFY(!view->property("busy").toBool());
    QMetaObject::invokeMethod(view.get(), "again");
    f.script.answer(1, TextList::Page::of(texts("a", 1, 2)));
    QTRY_COMPARE(view->property("rows").toInt(), 2);
    // This is the Instantiator's own count: it made one delegate for each record, which shows that
    // the "text" role reached the required property.
    QCOMPARE(view->property("count").toInt(), 2);
    QVERIFY(!view->property("more").toBool());
    // An untyped parameter of a QML function has to be passed as a QVariant.
    QMetaObject::invokeMethod(view.get(), "find", Q_ARG(QVariant, QStringLiteral("tea")));
    QCOMPARE(f.script.calls[2]->request.query, QStringLiteral("tea"));
}

namespace {

/** Products as the inventory answers them. */
Json inventory(const std::string &prefix, int from, int to)
{
    // Ids run from prefix + from to prefix + to, both included, so two pages can be made to
    // overlap.
    Json list = Json::array();
    for (int i = from; i <= to; ++i)
        list.push_back({{"_id", prefix + std::to_string(i)},
                        {"name", "Item " + std::to_string(i)},
                        {"createdAt", "2024-01-15T11:45:00.000Z"}});
    return Json{{"inventories", list}};
}

using ProductListModel = PagedListModel<std::shared_ptr<Product>>;

/** The product list as a screen would build it: pages of the inventory, or a keyword search. */
std::unique_ptr<ProductListModel> productList(HttpClient &client, int &answered, int pageSize)
{
    // Holds the client and the counter by reference, so both have to outlive the model and its
    // running requests.
    auto fetch = [&client, &answered](PageRequest request) -> QCoro::Task<ProductListModel::Page> {
        QueryParams query;
        if (request.query.isEmpty())
            query = {{"page", QString::number(request.page)},
                     {"limit", QString::number(request.pageSize)}};
        else
            query = {{"keyword", request.query}};
        const ApiResponse response =
            co_await client.send("GET", QStringLiteral("/inventory/me"), query, std::nullopt);
        // Counts every answer, failed ones included, and does so before the model sees it. A test
        // can thus wait for an answer the model is going to drop.
        ++answered;
        if (!response.isSuccess() || !response.body.contains("inventories"))
            co_return ProductListModel::Page::failure(QStringLiteral("Could not load products"));
        QList<std::shared_ptr<Product>> products;
        for (const auto &item : response.body["inventories"]) {
            // One product that does not decode fails the whole page, so a gap in the list cannot
            // pass unnoticed.
            auto product = Product::fromMap(item);
            if (!product)
                co_return ProductListModel::Page::failure(QStringLiteral("Bad product"));
            products.append(std::make_shared<Product>(std::move(*product)));
        }
        co_return ProductListModel::Page::of(std::move(products));
    };
    auto model = std::make_unique<ProductListModel>(
        fetch,
        std::vector<ProductListModel::Role>{{"productId",
                                             [](const auto &p) {
                                                 // A product without an id shows an empty text, not
                                                 // an undefined value.
                                                 return QVariant(p->_id.value_or(QString()));
                                             }},
                                            {"name",
                                             [](const auto &p) {
                                                 return QVariant(p->name.value_or(QString()));
                                             }}},
        pageSize);
    // The id is the key, so a product that two pages both contain is listed once.
    model->setKey([](const auto &p) { return p->_id.value_or(QString()); });
    return model;
}

QStringList ids(const ProductListModel &model)
{
    QStringList list;
    for (const auto &p : model.records())
        list.append(p->_id.value_or(QString()));
    return list;
}

} // namespace

void TestPagedListModel::backendLateAnswerIsDropped()
{
    // The first page is held back until the search has been answered.
    std::mutex mutex;
    // The handler blocks while the test's own event loop goes on, so the flag is shared between
    // threads and is read and written under the mutex.
    std::condition_variable released;
    bool release = false;
    m_backend->onHandler("GET", "/api/v1/inventory/me", [&](const FakeBackend::Request &request) {
        if (request.query.find("keyword=") != std::string::npos)
            return FakeBackend::Reply::json(200, inventory("tea", 1, 2));
        std::unique_lock lock(mutex);
        // The predicate covers a release that happens before the wait begins, and a wake-up
        // without cause. The time limit keeps a failed test from blocking the backend for good.
        released.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        return FakeBackend::Reply::json(200, inventory("p", 1, 3));
    });
    int answered = 0;
    auto model = productList(m_app->client(), answered, 3);
    QAbstractItemModelTester tester(model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    model->fetchMore();
    // Waits until the first request has arrived; only then is the order of the two requests below
    // certain.
    QTRY_COMPARE(m_backend->requests().size(), size_t(1));
    model->search(QStringLiteral("masala tea"));
    QTRY_COMPARE(answered, 1);
    QTRY_VERIFY(!model->loading());
    QCOMPARE(ids(*model), (QStringList{"tea1", "tea2"}));
    {
        // The flag is set under the lock, which is given back before the notification so that the
        // woken handler can take it at once.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The second answer is the late first page. It did arrive, so the unchanged ids below mean it
    // was dropped and not merely still on its way.
    QTRY_COMPARE(answered, 2);
    QCoreApplication::processEvents();
    QCOMPARE(ids(*model), (QStringList{"tea1", "tea2"}));
    QCOMPARE(m_backend->requests().at(0).query, std::string("page=1&limit=3"));
    // The space in the keyword is sent as %20.
    QCOMPARE(m_backend->requests().at(1).query, std::string("keyword=masala%20tea"));
}

void TestPagedListModel::backendFailureKeepsThePage()
{
    // Queued answers are used in the order given: a full page, a failure for page 2, then page 2
    // itself.
    m_backend->queueJson("GET", "/api/v1/inventory/me", 200, inventory("p", 1, 3));
    m_backend->queueJson("GET", "/api/v1/inventory/me", 500, {{"message", "Server busy"}});
    m_backend->queueJson("GET", "/api/v1/inventory/me", 200, inventory("p", 3, 5));
    int answered = 0;
    auto model = productList(m_app->client(), answered, 3);
    QAbstractItemModelTester tester(model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    model->fetchMore();
    QTRY_COMPARE(model->count(), 3);
    model->fetchMore();
    QTRY_COMPARE(model->error(), QStringLiteral("Could not load products"));
    QVERIFY(!model->loading());
    QCOMPARE(model->count(), 3);
    model->retry();
    // Three rows plus three records, less the repeated "p3", make five.
    QTRY_COMPARE(model->count(), 5); // "p3" came again and is listed once
    QCOMPARE(ids(*model), (QStringList{"p1", "p2", "p3", "p4", "p5"}));
    QCOMPARE(model->error(), QString());
    // One insertion for each successful page; the failure in between touched no rows.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(reset.size(), 0);

    const auto requests = m_backend->requests();
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests.at(1).query, std::string("page=2&limit=3"));
    // The retry repeats the failed request exactly. Had the failure moved the counter, this would
    // be page 3.
    QCOMPARE(requests.at(2).query, std::string("page=2&limit=3"));
}

// Unlike a guiless test main, this one starts a GUI application when Qt Gui is in use. The moc
// file is included because Gate and the test class are declared in this source file.
QTEST_MAIN(TestPagedListModel)
#include "tst_pagedlistmodel.moc"
