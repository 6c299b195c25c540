#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

namespace tavlo {

/**
 * Ends a coroutine whose owner went away while it waited. Thrown by
 * `unlessGone` when the awaited work finishes after its owner was destroyed;
 * it unwinds the coroutine (destructors run, nothing touches the owner) and is
 * swallowed by `launch`, or kept unread by a task nobody awaits.
 */
struct OwnerGone
{};

/**
 * Awaits `task` on behalf of `owner`. When the owner still lives afterwards the
 * result is returned; when it was destroyed meanwhile, the awaiting coroutine
 * ends right there. Write it at every await after which the coroutine touches
 * its object:
 *
 *     const auto user = co_await unlessGone(this, UserService().me());
 *     m_user = user; // this page is still alive here
 */
template <class T> QCoro::Task<T> unlessGone(const QObject *owner, QCoro::Task<T> task)
{
    const QPointer<QObject> alive(const_cast<QObject *>(owner));
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (!alive)
            throw OwnerGone{};
    } else {
        T result = co_await std::move(task);
        if (!alive)
            throw OwnerGone{};
        co_return result;
    }
}

/**
 * Starts an operation that nobody awaits (a tap, a timer). It runs until its
 * first await now and then on the event loop; an OwnerGone that ends it is the
 * expected way out and is swallowed.
 */
void launch(QCoro::Task<> task);

} // namespace tavlo
