#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <vector>

/** Carries the result of one pushed route to the coroutine awaiting it. */
class RouteResult final : public QObject
{
    Q_OBJECT
public:
    bool finished = false;
    QVariant value;
    void finish(const QVariant &result)
    {
        if (finished)
            return;
        finished = true;
        value = result;
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

/** One row of the route table: the screen a route name opens. */
struct Route
{
    QString name;
    /** The screen's page class, e.g. "CheckoutPage". */
    QString screen;
    /** False while the screen is not built; the route then opens the "not built yet" page. */
    bool built = false;
};

/**
 * The one navigation stack of the application and its route table (the
 * "navigator key"). Page objects ask it to push, replace or pop by route name;
 * the window's StackView mirrors it through the signals. Modal sheets (the
 * blocking loader) sit on the same stack, so popping closes the top one.
 */
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The navigator is reached through GlobalServices.navigator")
    Q_DISABLE_COPY_MOVE(Navigator)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY depthChanged)

public:
    enum class EntryKind { Page, Sheet };
    Q_ENUM(EntryKind)

    struct Entry
    {
        int id = 0;
        QString routeName;
        Route route;
        QVariant argument;
        EntryKind kind = EntryKind::Page;
    };

    explicit Navigator(QObject *parent = nullptr);

    /** The route table, every route name the application knows. */
    [[nodiscard]] static const std::vector<Route> &routeTable();
    /** The route for a name; any unknown name (and "/") opens the splash screen. */
    [[nodiscard]] static Route resolve(const QString &name);
    /** The view that shows a screen: qml/pages/<Screen>.qml, or the "not built yet" page. */
    [[nodiscard]] static QUrl viewFor(const Route &route);

    Q_INVOKABLE void pushNamed(const QString &name, const QVariant &argument = {});
    Q_INVOKABLE void pushReplacementNamed(const QString &name, const QVariant &argument = {});
    /** Clears the stack and opens `name` alone. */
    Q_INVOKABLE void pushNamedAndRemoveAll(const QString &name, const QVariant &argument = {});
    /** Pops the top entry (page or sheet) with an optional result for whoever awaits it. */
    Q_INVOKABLE void pop(const QVariant &result = {});
    /** Pushes a route and waits until it is popped; gives the popped result. */
    QCoro::Task<QVariant> pushNamedForResult(QString name, QVariant argument = {});

    /** Opens a modal sheet or dialog (e.g. "loader") on top of the current screen; gives its entry id. */
    int pushSheet(const QString &name);
    /**
     * Closes one sheet wherever it is on the stack (what was opened above it
     * stays), with an optional result for whoever awaits it. Nothing happens
     * when that sheet is already closed or the id is not a sheet's.
     */
    void closeSheet(int id, const QVariant &result = {});
    /** Opens a modal sheet or dialog and waits until it is popped; gives the popped result. */
    QCoro::Task<QVariant> pushSheetForResult(QString name);

    [[nodiscard]] int depth() const { return static_cast<int>(m_stack.size()); }
    [[nodiscard]] bool hasScreen() const { return !m_stack.empty(); }
    [[nodiscard]] QString currentRoute() const;
    [[nodiscard]] QStringList routeNames() const;
    [[nodiscard]] const std::vector<Entry> &entries() const { return m_stack; }

Q_SIGNALS:
    void depthChanged();
    /** For the view: push/replace a page, clear everything, pop one page. */
    void pushRequested(const QUrl &view, const QVariantMap &properties);
    void replaceRequested(const QUrl &view, const QVariantMap &properties);
    void resetRequested(const QUrl &view, const QVariantMap &properties);
    void popRequested();
    void sheetRequested(const QString &name);
    void sheetClosed(const QString &name);
    /** An entry left the stack; `result` is what it was popped with. */
    void entryRemoved(int id, const QVariant &result);

private:
    Entry makeEntry(const QString &name, const QVariant &argument, EntryKind kind);
    void removed(const Entry &entry, const QVariant &result);
    /** Waits until the top entry leaves the stack. */
    QCoro::Task<QVariant> awaitTop();
    [[nodiscard]] static QVariantMap propertiesFor(const Entry &entry);

    std::vector<Entry> m_stack;
    std::map<int, std::shared_ptr<RouteResult>> m_awaited;
    int m_nextId = 1;
};
