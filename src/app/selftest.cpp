#include "selftest.h"

#include "core/logging.h"
#include "navigator.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

namespace SelfTest {

namespace {

constexpr int kStepMs = 250;

// Screens that are opened with a record built by another screen; opening them
// bare would be a programming error, so the tour leaves them to their own tests.
const QSet<QString> &needsRecord()
{
    static const QSet<QString> names = {
        QStringLiteral("/create-product"), QStringLiteral("/search-product-list-screen"),
        QStringLiteral("/create_party"),   QStringLiteral("/create_estimate"),
        QStringLiteral("/checkout"),       QStringLiteral("/party_credit"),
        QStringLiteral("/billing-list"),   QStringLiteral("/table_page"),
    };
    return names;
}

} // namespace

void start(Navigator &navigator, const int &warningCount)
{
    QList<std::pair<QString, QVariant>> tour;
    for (const Route &route : Navigator::routeTable()) {
        if (needsRecord().contains(route.name) || !Navigator::resolve(route.name).built)
            continue;
        if (route.name == QLatin1String("set-pin")) {
            tour.append({route.name, false});
            tour.append({route.name, true});
        } else {
            tour.append({route.name, QVariant()});
        }
    }

    int delay = 1000;
    for (const auto &[name, argument] : tour) {
        QTimer::singleShot(delay, &navigator, [&navigator, name = name, argument = argument] {
            qCInfo(lcApp) << "self-test opens" << name;
            navigator.pushNamed(name, argument);
        });
        delay += kStepMs;
    }
    QTimer::singleShot(delay, &navigator,
                       [&navigator] { navigator.pushNamedAndRemoveAll(QStringLiteral("/")); });
    QTimer::singleShot(delay + 500, &navigator, [&warningCount, count = tour.size()] {
        qCInfo(lcApp) << "self-test opened" << count << "screens;" << warningCount << "warnings";
        QCoreApplication::exit(warningCount == 0 ? 0 : 1);
    });
}

} // namespace SelfTest
