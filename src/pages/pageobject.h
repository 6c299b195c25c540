#pragma once

#include "core/guarded.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <utility>

class GlobalServices;
class Navigator;

/**
 * What every screen's page object has in common: the busy flag, the
 * navigator and global services, change-guarded property writes, and a safe
 * way on after a `co_await` (the screen may have closed meanwhile).
 *
 * A page object is created by its view; `opened()` runs once the view has set
 * its properties (or when a test calls `open()`). Operations started by a
 * gesture are coroutines launched with `launch()`; each await after which the
 * coroutine touches the page goes through `guarded()`:
 *
 *     void ChangePassword::_onTapChange() { launch(change()); }
 *
 *     QCoro::Task<> ChangePassword::change()
 *     {
 *         const BusyScope busy(this);
 *         const auto outcome = co_await guarded(AuthService().PasswordChangeRequest(...));
 *         ... // the page is alive here; when it closed, the coroutine ended at the await
 *     }
 */
class PageObject : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(PageObject)
    /** An operation of the screen is under way (its button shows a spinner, taps are ignored). */
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit PageObject(QObject *parent = nullptr);
    ~PageObject() override;

    [[nodiscard]] bool busy() const { return m_busy > 0; }

    /** Runs `opened()` once; the view's creation calls it. */
    Q_INVOKABLE void open();
    [[nodiscard]] bool isOpen() const { return m_opened; }

    void classBegin() override {}
    void componentComplete() override { open(); }

Q_SIGNALS:
    void busyChanged();

protected:
    /** Once, when the screen opens: start its loads here. */
    virtual void opened() {}

    [[nodiscard]] static Navigator &navigator();
    [[nodiscard]] static GlobalServices &globals();

    /** Awaits `task`; when this page closed meanwhile, the awaiting coroutine ends there. */
    template <class T> QCoro::Task<T> guarded(QCoro::Task<T> task) const
    {
        return tavlo::unlessGone<T>(this, std::move(task));
    }

    /** Starts an operation of this page that nobody awaits. */
    static void launch(QCoro::Task<> task) { tavlo::launch(std::move(task)); }

    /**
     * Writes a property and emits its change signal, only when the value differs.
     * Returns whether it changed.
     */
    template <class Object, class Field, class Value>
    bool assign(Field &field, Value &&value, void (Object::*changed)())
    {
        if (field == value)
            return false;
        field = std::forward<Value>(value);
        Q_EMIT(static_cast<Object *>(this)->*changed)();
        return true;
    }

    /**
     * Marks the page busy for as long as it lives. Safe when the page closes
     * first. Scopes nest: the page is busy while any of them lives.
     */
    class BusyScope
    {
    public:
        explicit BusyScope(PageObject *page);
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        QPointer<PageObject> m_page;
    };

private:
    int m_busy = 0;
    bool m_opened = false;
};
