/*
 * Loads the signed-in user for the home screen and sorts failures into unreachable, refused and
 * other. Failure and state are kept apart: a failed load leaves `m_state` alone, so a user loaded
 * earlier remains available through `user()`.
 */
#include "homecubit.h"

#include "core/guarded.h"
#include "core/logging.h"
#include "services/userservice.h"

const User *HomeCubit::user() const
{
    const auto *render = std::get_if<HomeRender>(&m_state);
    return render ? &render->user : nullptr;
}

void HomeCubit::setFailure(Failure failure)
{
    // Repeating the current value emits nothing, so clearing an already clear failure does not
    // disturb views.
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT loadFailedChanged();
}

QCoro::Task<> HomeCubit::currentUser()
{
    // The home screen shows a failed load in place (with "Retry"): no snackbar
    // for a server that cannot be reached.
    setFailure(Failure::None);
    const ApiResponse response =
        co_await tavlo::unlessGone(this, UserService(ApiV1Service().background()).me());
    if (!response.isSuccess()) {
        if (response.isUnreachable())
            setFailure(Failure::Unreachable);
        else
            setFailure(response.status() == 401 || response.status() == 403 ? Failure::Refused
                                                                            : Failure::Other);
        co_return;
    }
    if (!response.body.is_object() || !response.body.contains("user")) {
        qCWarning(lcState) << "current user: no user in the answer";
        setFailure(Failure::Other);
        co_return;
    }
    QString error;
    auto user = User::fromMap(response.body["user"], &error);
    if (!user) {
        qCWarning(lcState) << "current user does not decode:" << error;
        setFailure(Failure::Other);
        co_return;
    }
    // Stored before either signal, so slots see the new user. The failure is cleared again because
    // an overlapping call may have set one during the wait.
    m_state = HomeRender{std::move(*user)};
    setFailure(Failure::None);
    Q_EMIT stateChanged();
}
