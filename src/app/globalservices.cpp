/*
 * Turns messages into snackBarRequested signals and the loader into a sheet on the navigator. The
 * snackbar methods all end in snack(), which may drop the message and files an optional action
 * under a number sent with the signal. The window hands that number back through
 * snackBarActionTriggered to run the action. LoaderScope ties opening and closing a loader to a
 * C++ scope.
 */
#include "globalservices.h"

#include "core/delays.h"
#include "core/locator.h"
#include "core/logging.h"
#include "navigator.h"

#include <QJSEngine>

GlobalServices::GlobalServices(std::shared_ptr<Navigator> navigator, QObject *parent)
    : QObject(parent), m_navigator(std::move(navigator))
{}

GlobalServices::~GlobalServices() = default;

QColor GlobalServices::colorFor(SnackKind kind)
{
    switch (kind) {
    case SnackKind::Error:
        return QColor(0xF4, 0x43, 0x36);
    case SnackKind::Success:
        return QColor(0x4C, 0xAF, 0x50);
    case SnackKind::Info:
        return QColor(0xF5, 0x7C, 0x00);
    }
    return {};
}

int GlobalServices::snackBarDuration()
{
    return static_cast<int>(Delays::snackBar.count());
}

void GlobalServices::snack(const QString &message, SnackKind kind, const QString &actionText,
                           std::function<void()> action)
{
    // Returns before the message is remembered, so one dropped here does not suppress the same
    // message later.
    if (!m_navigator || !m_navigator->hasScreen())
        return;
    // Only the latest message is compared, so A, B, A shows all three. A suppressed repeat does
    // not restart the clock.
    if (m_lastShown.isValid() && message == m_lastMessage && kind == m_lastKind &&
        m_lastShown.elapsed() < Delays::snackBar.count())
        return;
    m_lastMessage = message;
    m_lastKind = kind;
    m_lastShown.start();
    int actionId = 0;
    if (action) {
        constexpr size_t kKeptActions = 8;
        // Counting up first makes 1 the lowest id and leaves 0 to mean "no action".
        actionId = ++m_lastActionId;
        m_actions.emplace(actionId, std::move(action));
        // Ids only grow and the map is sorted by them, so the first entry is the oldest: adding id
        // 9 to 1 to 8 drops 1, and tapping that one then does nothing.
        if (m_actions.size() > kKeptActions)
            m_actions.erase(m_actions.begin());
    }
    Q_EMIT snackBarRequested(message, kind, colorFor(kind), actionId != 0 ? actionText : QString(),
                             actionId);
}

void GlobalServices::errorSnackBar(const QString &message, const QString &actionText,
                                   std::function<void()> action)
{
    snack(message, SnackKind::Error, actionText, std::move(action));
}

void GlobalServices::snackBarActionTriggered(int actionId)
{
    const auto found = m_actions.find(actionId);
    if (found == m_actions.end())
        return;
    // Taken out of the map before it runs, so a second tap finds nothing, and the action may
    // itself show a snackbar that changes the map.
    const std::function<void()> action = std::move(found->second);
    m_actions.erase(found);
    action();
}

void GlobalServices::errorSnackBar(const QString &message)
{
    snack(message, SnackKind::Error);
}

void GlobalServices::successSnackBar(const QString &message)
{
    snack(message, SnackKind::Success);
}

void GlobalServices::infoSnackBar(const QString &message)
{
    snack(message, SnackKind::Info);
}

void GlobalServices::snackBarsCleared()
{
    // With the timer invalid, snack() skips its check for repeats.
    m_lastShown.invalidate();
}

int GlobalServices::showBottomSheetLoader()
{
    if (!m_navigator || !m_navigator->hasScreen())
        return 0;
    return m_navigator->pushSheet(QStringLiteral("loader"));
}

void GlobalServices::closeLoader(int id)
{
    if (m_navigator && id != 0)
        m_navigator->closeSheet(id);
}

LoaderScope::LoaderScope(GlobalServices &globals)
    : m_globals(&globals), m_id(globals.showBottomSheetLoader())
{}

void LoaderScope::close()
{
    // The pointer turns null if GlobalServices is destroyed first, and there is then nothing to
    // close.
    if (m_globals && m_id != 0)
        m_globals->closeLoader(m_id);
    m_id = 0;
}

GlobalServices *GlobalServices::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(qmlEngine)
    Q_UNUSED(jsEngine)
    auto *instance = &locator().get<GlobalServices>();
    // Without this the QML engine could delete an object that the locator owns.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
