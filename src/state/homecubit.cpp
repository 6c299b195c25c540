#include "homecubit.h"

#include "core/logging.h"
#include "services/userservice.h"

#include <QPointer>

const User *HomeCubit::user() const
{
    const auto *render = std::get_if<HomeRender>(&m_state);
    return render ? &render->user : nullptr;
}

QCoro::Task<> HomeCubit::currentUser()
{
    QPointer<HomeCubit> self(this);
    const ApiResponse response = co_await UserService().me();
    if (!self || !response.isSuccess())
        co_return;
    if (!response.body.is_object() || !response.body.contains("user")) {
        qCWarning(lcState) << "current user: no user in the answer";
        co_return;
    }
    QString error;
    auto user = User::fromMap(response.body["user"], &error);
    if (!user) {
        qCWarning(lcState) << "current user does not decode:" << error;
        co_return;
    }
    m_state = HomeRender{std::move(*user)};
    Q_EMIT stateChanged();
}
