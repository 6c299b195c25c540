#include "homecubit.h"

#include "core/logging.h"
#include "services/userservice.h"

#include <QPointer>

const User *HomeCubit::user() const
{
    const auto *render = std::get_if<HomeRender>(&m_state);
    return render ? &render->user : nullptr;
}

void HomeCubit::fail()
{
    if (m_loadFailed)
        return;
    m_loadFailed = true;
    Q_EMIT loadFailedChanged();
}

QCoro::Task<> HomeCubit::currentUser()
{
    QPointer<HomeCubit> self(this);
    const ApiResponse response = co_await UserService().me();
    if (!self)
        co_return;
    if (!response.isSuccess()) {
        fail();
        co_return;
    }
    if (!response.body.is_object() || !response.body.contains("user")) {
        qCWarning(lcState) << "current user: no user in the answer";
        fail();
        co_return;
    }
    QString error;
    auto user = User::fromMap(response.body["user"], &error);
    if (!user) {
        qCWarning(lcState) << "current user does not decode:" << error;
        fail();
        co_return;
    }
    m_state = HomeRender{std::move(*user)};
    Q_EMIT stateChanged();
}
