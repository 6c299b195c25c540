#include "selftest.h"

#include "core/guarded.h"
#include "core/logging.h"
#include "navigator.h"
#include "routes.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>

#include <chrono>

namespace SelfTest {

namespace {

using namespace std::chrono_literals;

/** How long one screen may take to show before the run fails. */
constexpr auto kScreenLimit = 20s;
/** How often the stack is looked at while a screen is on its way. */
constexpr auto kPoll = 10ms;

// Screens that are opened with a record built by another screen; opening them
// bare would be a programming error, so the tour leaves them to their own tests.
const QSet<QString> &needsRecord()
{
    static const QSet<QString> names = {
        Routes::createProduct,  Routes::searchProductList, Routes::createParty,
        Routes::createEstimate, Routes::checkout,          Routes::partyCredit,
        Routes::reportTable,
    };
    return names;
}

/** True when the window's stack shows the screen of `route`, with no transition running. */
bool shows(QObject *stack, const QString &route)
{
    if (!stack || stack->property("busy").toBool())
        return false;
    const auto *current = stack->property("currentItem").value<QObject *>();
    return current && current->property("routeName").toString() == route;
}

/** Waits until the stack shows `route`; false when it does not within the limit. */
QCoro::Task<bool> settle(QObject *stack, QString route)
{
    QElapsedTimer clock;
    clock.start();
    while (!shows(stack, route)) {
        if (clock.elapsed() > std::chrono::milliseconds(kScreenLimit).count())
            co_return false;
        co_await QCoro::sleepFor(kPoll);
    }
    // One more turn of the event loop: bindings and first loads report their warnings.
    co_await QCoro::sleepFor(kPoll);
    co_return true;
}

QCoro::Task<> tour(Navigator &navigator, QObject *window, const int &warningCount)
{
    QObject *stack = window ? window->findChild<QObject *>(QStringLiteral("stackView")) : nullptr;
    QList<std::pair<QString, QVariant>> screens;
    for (const Route &route : Navigator::routeTable()) {
        if (needsRecord().contains(route.name) || !Navigator::resolve(route.name).built)
            continue;
        if (route.name == Routes::setPin) {
            screens.append({route.name, false});
            screens.append({route.name, true});
        } else {
            screens.append({route.name, QVariant()});
        }
    }

    bool allShown = co_await settle(stack, Routes::splash);
    for (const auto &[name, argument] : screens) {
        if (!allShown)
            break;
        qCInfo(lcApp) << "self-test opens" << name;
        navigator.pushNamed(name, argument);
        allShown = co_await settle(stack, name);
        if (!allShown)
            qCCritical(lcApp) << "self-test: the screen" << name << "did not show";
    }
    navigator.pushNamedAndRemoveAll(Routes::splash);
    allShown = allShown && co_await settle(stack, Routes::splash);
    qCInfo(lcApp) << "self-test opened" << screens.size() << "screens;" << warningCount
                  << "warnings";
    QCoreApplication::exit(allShown && warningCount == 0 ? 0 : 1);
}

} // namespace

void start(Navigator &navigator, QObject *window, const int &warningCount)
{
    tavlo::launch(tour(navigator, window, warningCount));
}

} // namespace SelfTest
