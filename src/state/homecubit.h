#pragma once

#include "models/user.h"

#include <QObject>

#include <QCoroTask>

#include <variant>

/** Nothing loaded yet. */
struct HomeInitial
{};

/** The signed-in shop is loaded. */
struct HomeRender
{
    User user;
};

using HomeState = std::variant<HomeInitial, HomeRender>;

/** Loads the signed-in shop for the home screen. */
class HomeCubit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeCubit)

public:
    enum class Kind { Initial, Render };
    Q_ENUM(Kind)

    explicit HomeCubit(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const HomeState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const
    {
        return std::holds_alternative<HomeRender>(m_state) ? Kind::Render : Kind::Initial;
    }
    /** The loaded user, when there is one. */
    [[nodiscard]] const User *user() const;

    /** Loads the current user; a failure leaves the state as it was. */
    QCoro::Task<> currentUser();

    /** Why the last load failed. */
    enum class Failure {
        None,        ///< no load has failed (or a later one succeeded)
        Unreachable, ///< no answer: no connection, or a time-out
        Refused,     ///< the server refused the login (401 or 403)
        Other,       ///< another error answer, or an answer without a readable user
    };
    Q_ENUM(Failure)

    /** True once a load has failed (the state is still HomeInitial). */
    [[nodiscard]] bool loadFailed() const { return m_failure != Failure::None; }
    [[nodiscard]] Failure failure() const { return m_failure; }

Q_SIGNALS:
    void stateChanged();
    void loadFailedChanged();

private:
    void setFailure(Failure failure);

    HomeState m_state;
    Failure m_failure = Failure::None;
};
