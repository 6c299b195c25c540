// The product list against a shop of many products: the real page object and
// view, offscreen, talking to the reference server. For each answer it reports
// the time from the answer's arrival (the network reply finished) to the cards
// laid out, beside the time of decoding that same answer alone (JSON parse and
// product records), measured in the same run:
//   - a page appended while scrolling, from page 50 on (laid out where it lands,
//     below the end of the view; and with the view moved onto its first row);
//   - a keyword search replacing the list.
//
//   tavlopos-product-list-bench [--products 100000] [--samples 20]
//
// The shop is served by tavlopos-bench-shop (built beside this program) in a
// temporary directory.
#include "app/qmlplugins.h"
#include "fakebackend.h"
#include "net/apiv1service.h"
#include "net/bodydecoder.h"
#include "net/httpclient.h"
#include "pages/searchproductlistscreen.h"
#include "services/authservice.h"
#include "services/productservice.h"
#include "testapp.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processes Qt events in slices of about 20 ms until `done` holds, and returns false after the
// timeout. Network replies and model changes are delivered as events on this thread, so sleeping
// here instead would keep them from arriving. A condition that already holds returns true without
// processing anything.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Takes its own copy, so sorting leaves the caller's order alone. With an even count it returns
// the upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/** The answer decoded as the list request decodes it, nothing else. */
double decodeAloneMs(const QByteArray &body)
{
    // Fifteen decodes of the same bytes, of which the eighth fastest is returned, so a single slow
    // run does not move the figure.
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        const auto start = Clock::now();
        BodyDecoder::Decoded decoded = BodyDecoder::decode(body);
        ApiResponse response;
        // productsOf takes a whole response, so the decoded body is wrapped in one that looks like
        // a successful answer.
        response.statusCode = 200;
        response.body = std::move(decoded.body);
        response.bodyIsJson = decoded.isJson;
        auto products = ProductService::productsOf(response, "inventories");
        ProductList shared;
        if (products)
            for (Product &product : *products)
                shared.append(std::make_shared<Product>(std::move(product)));
        // The clock is read while the decoded products are still alive, so freeing them is not
        // counted.
        runs.push_back(msBetween(start, Clock::now()));
    }
    return median(runs);
}

/**
 * Stamps the arrival of every answer and the moment the grid has laid out
 * the rows it brought.
 */
class Stopwatch
{
public:
    struct Sample
    {
        // Milliseconds from the answer's arrival until forceLayout returned.
        double toLaidOut = 0;
        // Milliseconds from the arrival until the model announced its change; a part of toLaidOut.
        double toModel = 0;
        // Stays 0 here; the measuring lambda in main fills it in afterwards.
        double decodeAlone = 0;
        qsizetype bytes = 0;
        // Child items of the grid's content item after the layout, which shows how many items the
        // grid holds rather than how many rows the model has.
        int cards = 0;
    };

    Stopwatch(QNetworkAccessManager *nam, PagedListModelBase *model, QQuickItem *grid)
        : m_grid(grid)
    {
        QObject::connect(nam, &QNetworkAccessManager::finished, [this](QNetworkReply *reply) {
            m_arrival = Clock::now();
            // peek copies the body without consuming it, so the client can still read the reply.
            // The arrival is stamped first, because the copy must not delay it.
            m_body = reply->peek(reply->bytesAvailable());
            m_arrived = true;
        });
        // An append ends here, with the index of its first new row. While a replacement is
        // awaited, inserted rows are ignored and the replaced signal below ends the measurement,
        // starting from row 0.
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int first, int) {
                             if (!m_replacing)
                                 laidOut(first);
                         });
        QObject::connect(model, &PagedListModelBase::replaced, [this] { laidOut(0); });
    }

    /** Waits for the next answer: a page appended, or (`replacing`) the list replaced. */
    void arm(bool replacing, bool scrollOnto)
    {
        // Must be called before the request is triggered, because laidOut ignores model changes
        // while unarmed. Clearing m_arrived makes sure that the answer to an earlier request is
        // not taken for this one.
        m_armed = true;
        m_replacing = replacing;
        m_scrollOnto = scrollOnto;
        m_arrived = false;
        m_done = false;
        m_failed = false;
    }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const QByteArray &body() const { return m_body; }
    [[nodiscard]] Sample sample() const { return m_sample; }

private:
    void laidOut(int firstRow)
    {
        if (!m_armed)
            return;
        // The grid has taken the change (it connected first); lay it out now,
        // after showing the new rows as scrolling onto them would when asked.
        const auto changed = Clock::now();
        // Mode 0 is Beginning, which puts the first new row at the top of the view, so the cards
        // for the new rows have to be made within the measured time.
        if (m_scrollOnto)
            QMetaObject::invokeMethod(m_grid, "positionViewAtIndex", Q_ARG(int, firstRow),
                                      Q_ARG(int, 0));
        // Makes the grid apply its pending changes now instead of at a later frame, so the clock
        // read below includes that work.
        QMetaObject::invokeMethod(m_grid, "forceLayout");
        const auto now = Clock::now();
        // Only the first change after arm() counts; later signals find the stopwatch unarmed and
        // leave the sample as it is.
        m_armed = false;
        m_done = true;
        // The list changed without any answer since arm(), so there is no arrival to measure from.
        // m_done is already set, so the waiting caller stops at once and sees the failure.
        if (!m_arrived) {
            m_failed = true;
            return;
        }
        m_sample.toLaidOut = msBetween(m_arrival, now);
        m_sample.toModel = msBetween(m_arrival, changed);
        m_sample.bytes = m_body.size();
        const auto *content = m_grid->property("contentItem").value<QQuickItem *>();
        m_sample.cards = content ? static_cast<int>(content->childItems().size()) : 0;
    }

    QQuickItem *m_grid;
    // Meaningful only while m_arrived is true, as is m_body.
    Clock::time_point m_arrival;
    QByteArray m_body;
    bool m_armed = false;
    bool m_replacing = false;
    bool m_scrollOnto = false;
    bool m_arrived = false;
    bool m_done = false;
    bool m_failed = false;
    Sample m_sample;
};

// One line of the result table, with a sample for each measured answer.
struct Row
{
    const char *name;
    std::vector<Stopwatch::Sample> samples;
};

// Reduces a row's samples to medians, apart from the slowest layout and the largest body and card
// count, which are maxima.
void print(const Row &row)
{
    std::vector<double> laidOut;
    std::vector<double> model;
    std::vector<double> decode;
    std::vector<double> ratios;
    qsizetype bytes = 0;
    int cards = 0;
    for (const auto &sample : row.samples) {
        laidOut.push_back(sample.toLaidOut);
        model.push_back(sample.toModel);
        decode.push_back(sample.decodeAlone);
        // The ratio is taken within each sample and the median comes afterwards, so it can differ
        // from dividing the two printed medians. Layouts of 10, 12 and 30 ms over decodes of 2, 3
        // and 5 ms give ratios 5, 4 and 6: the median is 5, while 12 / 3 is 4.
        ratios.push_back(sample.decodeAlone > 0 ? sample.toLaidOut / sample.decodeAlone : 0);
        bytes = std::max(bytes, sample.bytes);
        cards = std::max(cards, sample.cards);
    }
    std::printf("| %-34s | %7zu | %8lld | %11.2f | %10.2f | %12.2f | %12.2f | %5.1f | %5d |\n",
                row.name, row.samples.size(), static_cast<long long>(bytes), median(decode),
                median(model), median(laidOut),
                laidOut.empty() ? 0.0 : *std::max_element(laidOut.begin(), laidOut.end()),
                median(ratios), cards);
}

// Item words that the shop's product names are built from. Each is in one of 50 names, so a shop
// of 100,000 products has 2,000 matches per word. The search scenario uses a different word for
// each sample, which is why --samples is capped at 28, the length of this array.
const char *const kWords[] = {"Butter", "Ghee",  "Paneer", "Milk",   "Curd",    "Cheese", "Salt",
                              "Sugar",  "Tea",   "Coffee", "Rusk",   "Namkeen", "Bhujia", "Noodles",
                              "Pasta",  "Atta",  "Maida",  "Besan",  "Sooji",   "Rice",   "Poha",
                              "Dal",    "Rajma", "Chana",  "Masala", "Haldi",   "Mirch",  "Jeera"};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is created, since that is when the platform is
    // chosen. A value given by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication app(argc, argv);

    int products = 100000;
    int samples = 20;
    const QStringList args = app.arguments();
    // Arguments are read as pairs of flag and value. Text that is not a number becomes 0 and is
    // raised to the lower bound.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--products"))
            products = std::max(100, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--samples"))
            samples = std::clamp(args[i + 1].toInt(), 1, 28);
    }

    // The shop, seeded and served in a process of its own.
    QTemporaryDir data;
    // Declared after the temporary directory and so destroyed before it: on an early return the
    // QProcess destructor kills the server first, and only then are its files removed.
    QProcess shop;
    shop.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavlopos-bench-shop"),
               {QStringLiteral("--products"), QString::number(products), QStringLiteral("--data"),
                data.path()});
    std::fprintf(stderr, "seeding %d products...\n", products);
    QByteArray announced;
    // Seeding may take up to ten minutes. Output is collected across reads until a whole line is
    // there or the process has ended, and anything not starting with "port " counts as a failed
    // start.
    if (!waitUntil(
            [&] {
                shop.waitForReadyRead(100);
                announced += shop.readAllStandardOutput();
                return announced.contains('\n') || shop.state() == QProcess::NotRunning;
            },
            600000) ||
        !announced.startsWith("port ")) {
        std::fprintf(stderr, "the shop server did not start: %s\n",
                     shop.readAllStandardError().constData());
        return 1;
    }
    // Skips the five characters of "port "; trimming removes the line end, so "port 40123" gives
    // 40123.
    const int port = announced.mid(5).trimmed().toInt();

    FakeBackend unused; // the wiring wants one; its origin is replaced by the shop's
    TestApp wiring(unused);
    // Set before the first request, so that the sign-in and the page's own requests go to the shop
    // process.
    wiring.config().backendOrigin = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    ApiV1Service().initCookiesManager();
    const auto user = QCoro::waitFor(AuthService().signInRequest(
        QStringLiteral("bench@shop.example"), QStringLiteral("bench-password")));
    if (!user) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    QQmlEngine engine;
    // Lets `import TavloPOS` be found among the modules compiled into the program's resources.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The window size is part of the measurement, as it decides how many cards fit in the view.
    // The alias lets the code below reach the screen as a property. The URL only gives the inline
    // source a name and base path; no such file is written.
    component.setData(
        R"(
import QtQuick
import TavloPOS
Window {
    width: 720; height: 1280; visible: true
    property alias screen: screen
    SearchProductListScreen { id: screen; anchors.fill: parent }
})",
        QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("ProductListBench.qml"))));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // Declared after the engine and component, so the window is destroyed before them.
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *screen = window->property("screen").value<QQuickItem *>();
    auto *page = screen->property("logic").value<SearchProductListScreen *>();
    auto *grid = screen->findChild<QQuickItem *>(QStringLiteral("productGrid"));
    // The manager that the app's client sends its requests through; its finished signal is what
    // marks an arrival.
    auto *nam = wiring.client().findChild<QNetworkAccessManager *>();
    if (!page || !grid || !nam) {
        std::fprintf(stderr, "the screen did not load\n");
        return 1;
    }
    // Nothing here asks for the first page, as the screen loads it by itself. The shop has at
    // least 100 products, so 20 rows can be expected.
    if (!waitUntil([&] { return page->model().rowCount() >= 20 && !page->isLoading(); })) {
        std::fprintf(stderr, "the first page did not show\n");
        return 1;
    }

    // Created only after the screen is up. Qt calls the receivers of a signal in the order they
    // connected, so the grid has handled a model change before laidOut runs.
    Stopwatch stopwatch(nam, &page->model(), grid);
    const auto measure = [&](Row &row, bool replacing, bool scrollOnto,
                             const std::function<void()> &start) {
        // Armed before `start`, so that even a change made during that call is caught.
        stopwatch.arm(replacing, scrollOnto);
        start();
        if (!waitUntil([&] { return stopwatch.done(); }) || stopwatch.failed()) {
            std::fprintf(stderr, "%s: no answer laid out\n", row.name);
            return false;
        }
        Stopwatch::Sample sample = stopwatch.sample();
        // Decodes the same bytes again after the layout was timed, so both figures belong to one
        // answer and neither slows the other.
        sample.decodeAlone = decodeAloneMs(stopwatch.body());
        row.samples.push_back(sample);
        // Lets the page finish loading before the next sample triggers another request.
        waitUntil([&] { return !page->isLoading(); });
        return true;
    };

    // Scrolled down to page 49 first, as a cashier would.
    while (page->page() < 49) {
        // Waiting for the page number to rise as well as for loading to end avoids returning early
        // when loading has not begun yet.
        const int before = page->page();
        page->_scrollListener();
        if (!waitUntil([&] { return page->page() > before && !page->isLoading(); })) {
            std::fprintf(stderr, "page %d did not load\n", before + 1);
            return 1;
        }
    }
    // At the end of the grid, as when scrolling asks for the next page.
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    Row pages{"page appended (pages 50 on)", {}};
    for (int i = 0; i < samples; ++i)
        if (!measure(pages, false, false, [&] { page->_scrollListener(); }))
            return 1;
    // Continues from where the previous scenario stopped: with 20 samples that one adds pages 50
    // to 69 and this one 70 to 89, so the list is longer here.
    Row scrolled{"page appended, then scrolled onto", {}};
    for (int i = 0; i < samples; ++i)
        if (!measure(scrolled, false, true, [&] { page->_scrollListener(); }))
            return 1;

    // Timing starts when the answer arrives, so any delay between setting the text and sending the
    // request is left out.
    Row search{"keyword search replacing the list", {}};
    for (int i = 0; i < samples; ++i)
        if (!measure(search, true, false,
                     [&] { page->setSearchText(QString::fromLatin1(kWords[i])); }))
            return 1;

    std::printf(
        "%d products, %d samples per row, times in ms (medians; max of arrival to laid out)\n",
        products, samples);
    std::printf("| %-34s | %7s | %8s | %11s | %10s | %12s | %12s | %5s | %5s |\n", "scenario",
                "samples", "bytes", "decode only", "in model", "laid out p50", "laid out max",
                "ratio", "cards");
    // Each run of dashes is two longer than its column width, for the spaces either side: 36 for
    // the 34-character name.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(),
                std::string(9, '-').c_str(), std::string(10, '-').c_str(),
                std::string(13, '-').c_str(), std::string(12, '-').c_str(),
                std::string(14, '-').c_str(), std::string(14, '-').c_str(),
                std::string(7, '-').c_str(), std::string(7, '-').c_str());
    print(pages);
    print(scrolled);
    print(search);

    // The shop server reads standard input until it closes, then stops and exits. The wait gives
    // it up to ten seconds to do so before the temporary directory is removed.
    shop.closeWriteChannel();
    shop.waitForFinished(10000);
    return 0;
}
