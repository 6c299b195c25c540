#pragma once

#include "navigator.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>

class QQmlEngine;
class QJSEngine;

/**
 * Transient messages and the blocking loader, shown over the current screen of
 * the one navigator. With no screen on the stack they do nothing. The window
 * shows what the signals ask for; tests read the same signals. A message that
 * is still showing is not repeated.
 */
class GlobalServices final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(GlobalServices)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    /** How long one snackbar shows, in milliseconds. */
    Q_PROPERTY(int snackBarDuration READ snackBarDuration CONSTANT)

public:
    enum class SnackKind { Error, Success, Info };
    Q_ENUM(SnackKind)

    explicit GlobalServices(std::shared_ptr<Navigator> navigator, QObject *parent = nullptr);
    ~GlobalServices() override;

    [[nodiscard]] Navigator *navigator() const { return m_navigator.get(); }
    [[nodiscard]] static int snackBarDuration();

    /** White text on red. */
    Q_INVOKABLE void errorSnackBar(const QString &message);
    /**
     * An error with one action beside it ("Open PDF"): tapping the action runs
     * `action` once (`snackBarActionTriggered`).
     */
    void errorSnackBar(const QString &message, const QString &actionText,
                       std::function<void()> action);
    /** White text on green. */
    Q_INVOKABLE void successSnackBar(const QString &message);
    /** White text on orange (#F57C00). */
    Q_INVOKABLE void infoSnackBar(const QString &message);
    /**
     * A modal sheet with a spinner; gives its entry id (0 when no screen is
     * shown). The caller closes it with `closeLoader` (or by popping the
     * navigator while it is on top); `LoaderScope` does both for a C++ operation.
     */
    Q_INVOKABLE int showBottomSheetLoader();
    /** Closes the loader opened as `id`, wherever it is on the stack; no-op when it is closed. */
    Q_INVOKABLE void closeLoader(int id);
    /**
     * The window shows no snackbar any more (the user tapped it away): the next
     * message shows even when it repeats the last one.
     */
    Q_INVOKABLE void snackBarsCleared();
    /** The action of the snackbar shown with `actionId` was tapped. */
    Q_INVOKABLE void snackBarActionTriggered(int actionId);

    [[nodiscard]] static QColor colorFor(SnackKind kind);

    /** QML's access: the locator's instance, owned by C++. */
    static GlobalServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

Q_SIGNALS:
    /** `actionText` "" and `actionId` 0 for a snackbar without an action. */
    void snackBarRequested(const QString &message, GlobalServices::SnackKind kind,
                           const QColor &background, const QString &actionText, int actionId);

private:
    void snack(const QString &message, SnackKind kind, const QString &actionText = {},
               std::function<void()> action = {});

    std::shared_ptr<Navigator> m_navigator;
    // The last snackbar: the same text and kind again while it still shows is
    // not queued a second time (one failure per tap, however many requests it made).
    QString m_lastMessage;
    SnackKind m_lastKind = SnackKind::Error;
    QElapsedTimer m_lastShown;
    // The actions of the snackbars still to be tapped, by id; the oldest go first.
    std::map<int, std::function<void()>> m_actions;
    int m_lastActionId = 0;
};

/**
 * The blocking loader for as long as this lives: opened when it is made and
 * closed when it ends, also when the operation ends early or throws. It
 * closes only its own loader, whatever was opened over it meanwhile.
 *
 *     const LoaderScope loader(globals());
 *     const QString code = co_await scanner.scanBarcode();
 *     ... // the loader closes when `loader` goes out of scope
 */
class LoaderScope
{
public:
    explicit LoaderScope(GlobalServices &globals);
    ~LoaderScope() { close(); }
    LoaderScope(const LoaderScope &) = delete;
    LoaderScope &operator=(const LoaderScope &) = delete;

    /** Closes the loader now (idempotent). */
    void close();

private:
    QPointer<GlobalServices> m_globals;
    int m_id = 0;
};
