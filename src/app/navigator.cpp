/*
 * Keeps the stack of pages and sheets and tells the view, through signals, how to follow it. Each
 * opening makes an entry with a fresh id, and m_stack is changed before anything is emitted, so
 * handlers already see the new stack. An entry that leaves goes through removed, which announces
 * it and passes its result to the coroutine registered under its id in m_awaited, if there is one.
 * depthChanged closes each change.
 */
#include "navigator.h"

#include "core/logging.h"
#include "routes.h"

#include <QCoroSignal>
#include <QFile>

#include <algorithm>

namespace {

// Must name the same folder as the path tested in resolve: QUrl needs the "qrc:" form, QFile the
// ":/" form.
const QString kViewRoot = QStringLiteral("qrc:/qt/qml/TavloPOS/pages/");

} // namespace

Navigator::Navigator(QObject *parent) : QObject(parent) {}

const std::vector<Route> &Navigator::routeTable()
{
    // Built once, on the first call. The order of the rows is also the order in which the
    // self-test opens the screens.
    static const std::vector<Route> table = [] {
        const std::vector<std::pair<QString, const char *>> rows = {
            {Routes::signIn, "SignInPage"},
            {Routes::home, "HomePage"},
            {Routes::createProduct, "CreateProduct"},
            {Routes::partyList, "PartyListPage"},
            {Routes::searchProductList, "SearchProductListScreen"},
            {Routes::about, "AboutOptionPage"},
            {Routes::reports, "ReportsPage"},
            {Routes::expense, "ExpensePage"},
            {Routes::preferences, "DefaultPreferences"},
            {Routes::onlineOrders, "OnlineOrderList"},
            {Routes::createExpense, "CreateExpensePage"},
            {Routes::createParty, "CreatePartyPage"},
            {Routes::createSale, "CreateSale"},
            {Routes::createEstimate, "CreateEstimate"},
            {Routes::createPurchase, "CreatePurchase"},
            {Routes::checkout, "CheckoutPage"},
            {Routes::createSaleReturn, "CreateSaleReturn"},
            {Routes::switchAccount, "SwitchAccountPage"},
            {Routes::partyCredit, "PartyCreditPage"},
            {Routes::changePassword, "ChangePassword"},
            {Routes::billingList, "BillingListScreen"},
            {Routes::setPin, "SetPinPage"},
            {Routes::reportTable, "ReportTable"},
            {Routes::forgotPassword, "ForgotPasswordPage"},
            // Reserved names: nothing requests them; they open the "not built yet" page.
            {Routes::pdfPreview, "PdfPreviewPage"},
            {Routes::bluetoothPrinters, "BluetoothPrintersPage"},
        };
        std::vector<Route> routes;
        // The false is only a placeholder: resolve works out `built` on each lookup, so read it
        // from there and not from the table.
        for (const auto &[name, screen] : rows)
            routes.push_back(Route{name, QString::fromLatin1(screen), false});
        return routes;
    }();
    return table;
}

Route Navigator::resolve(const QString &name)
{
    // Stands when no row matches, which is how "/" reaches the splash screen. The requested name
    // is kept in the route, and only the screen falls back.
    Route route{name, QStringLiteral("SplashScreen"), true};
    for (const Route &row : routeTable()) {
        if (row.name == name) { // exact: case and punctuation as written
            route = row;
            break;
        }
    }
    // A screen counts as built once its view is part of the application.
    route.built = QFile::exists(QStringLiteral(":/qt/qml/TavloPOS/pages/%1.qml").arg(route.screen));
    return route;
}

QUrl Navigator::viewFor(const Route &route)
{
    // A built route for "/home" gives the folder plus "HomePage.qml"; the same route unbuilt gives
    // "NotBuiltPage.qml".
    return QUrl(kViewRoot + (route.built ? route.screen : QStringLiteral("NotBuiltPage")) +
                QStringLiteral(".qml"));
}

QString Navigator::currentRoute() const
{
    // Sheets count too: while a "loader" sheet is on top, this gives "loader" and not the page
    // beneath it.
    return m_stack.empty() ? QString() : m_stack.back().routeName;
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Entry &entry : m_stack)
        names.append(entry.routeName);
    return names;
}

Navigator::Entry Navigator::makeEntry(const QString &name, const QVariant &argument, EntryKind kind)
{
    Entry entry;
    // Ids rise from 1 and are not reused, so a late closeSheet cannot hit a newer entry, and 0
    // stays free for an entry that was never made.
    entry.id = m_nextId++;
    entry.routeName = name;
    // A sheet bypasses the route table; looked up there, a name such as "loader" would resolve to
    // the splash screen.
    entry.route = kind == EntryKind::Page ? resolve(name) : Route{name, name, true};
    entry.argument = argument;
    entry.kind = kind;
    return entry;
}

QVariantMap Navigator::propertiesFor(const Entry &entry)
{
    // The self-test reads routeName back from the view's current item to tell which screen is
    // showing, so this key has to stay in step with it.
    return {
        {QStringLiteral("routeName"), entry.routeName},
        {QStringLiteral("screenName"), entry.route.screen},
        {QStringLiteral("routeArgument"), entry.argument},
    };
}

void Navigator::pushNamed(const QString &name, const QVariant &argument)
{
    Entry entry = makeEntry(name, argument, EntryKind::Page);
    qCDebug(lcApp) << "push" << name << "->" << entry.route.screen;
    m_stack.push_back(entry);
    Q_EMIT pushRequested(viewFor(entry.route), propertiesFor(entry));
    Q_EMIT depthChanged();
}

void Navigator::pushReplacementNamed(const QString &name, const QVariant &argument)
{
    if (m_stack.empty()) {
        pushNamed(name, argument);
        return;
    }
    Entry entry = makeEntry(name, argument, EntryKind::Page);
    qCDebug(lcApp) << "replace" << currentRoute() << "with" << name;
    // Copied before the slot is overwritten, because removed still needs the old id.
    const Entry old = m_stack.back();
    m_stack.back() = entry;
    Q_EMIT replaceRequested(viewFor(entry.route), propertiesFor(entry));
    // Whoever awaited the replaced page resumes with an empty QVariant.
    removed(old, {});
    // The depth is unchanged here, but currentRoute shares this notify signal and has changed.
    Q_EMIT depthChanged();
}

void Navigator::pushNamedAndRemoveAll(const QString &name, const QVariant &argument)
{
    Entry entry = makeEntry(name, argument, EntryKind::Page);
    qCDebug(lcApp) << "reset to" << name;
    std::vector<Entry> previous;
    // Takes the old entries aside so that the new page is already the whole stack when the signals
    // below go out.
    previous.swap(m_stack);
    m_stack.push_back(entry);
    for (const Entry &old : previous) {
        if (old.kind == EntryKind::Sheet)
            Q_EMIT sheetClosed(old.routeName);
    }
    Q_EMIT resetRequested(viewFor(entry.route), propertiesFor(entry));
    // Waiters resume only after the view was told to reset, from the bottom entry to the top, each
    // with an empty result.
    for (const Entry &old : previous)
        removed(old, {});
    Q_EMIT depthChanged();
}

void Navigator::pop(const QVariant &result)
{
    if (m_stack.empty())
        return;
    const Entry top = m_stack.back();
    m_stack.pop_back();
    // A sheet is closed by name; popRequested would make the view drop a page instead.
    if (top.kind == EntryKind::Sheet)
        Q_EMIT sheetClosed(top.routeName);
    else
        Q_EMIT popRequested();
    removed(top, result);
    Q_EMIT depthChanged();
}

int Navigator::pushSheet(const QString &name)
{
    Entry entry = makeEntry(name, {}, EntryKind::Sheet);
    m_stack.push_back(entry);
    Q_EMIT sheetRequested(name);
    Q_EMIT depthChanged();
    return entry.id;
}

void Navigator::closeSheet(int id, const QVariant &result)
{
    // Searches by id because the sheet may no longer be on top: with ids 1 (page), 2 (sheet) and 3
    // (page), closing 2 leaves 1 and 3.
    const auto it = std::find_if(m_stack.begin(), m_stack.end(), [id](const Entry &entry) {
        return entry.id == id && entry.kind == EntryKind::Sheet;
    });
    if (it == m_stack.end())
        return;
    const Entry sheet = *it;
    m_stack.erase(it);
    Q_EMIT sheetClosed(sheet.routeName);
    removed(sheet, result);
    Q_EMIT depthChanged();
}

void Navigator::removed(const Entry &entry, const QVariant &result)
{
    Q_EMIT entryRemoved(entry.id, result);
    if (auto it = m_awaited.find(entry.id); it != m_awaited.end()) {
        // Holds the result object and clears the map entry before finishing, since the resumed
        // coroutine may call the navigator again.
        const auto waiting = it->second;
        m_awaited.erase(it);
        waiting->finish(result);
    }
}

QCoro::Task<QVariant> Navigator::pushNamedForResult(QString name, QVariant argument)
{
    // The push happens during this call; only the wait is left to the returned task.
    pushNamed(name, argument);
    return awaitTop();
}

QCoro::Task<QVariant> Navigator::pushSheetForResult(QString name)
{
    pushSheet(name);
    return awaitTop();
}

QCoro::Task<QVariant> Navigator::awaitTop()
{
    auto result = std::make_shared<RouteResult>();
    // Takes whatever is on top, so it has to follow the push directly, and the stack must not be
    // empty.
    m_awaited[m_stack.back().id] = result;
    if (!result->finished)
        co_await qCoro(result.get(), &RouteResult::done);
    co_return result->value;
}
