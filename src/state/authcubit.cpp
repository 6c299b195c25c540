#include "authcubit.h"

#include "core/logging.h"

#include <QPointer>

AuthCubit::AuthCubit(QObject *parent) : QObject(parent) {}

AuthCubit::AuthCubit(AuthService service, AccountStore accounts, QObject *parent)
    : QObject(parent), m_service(service), m_accounts(accounts)
{
}

AuthCubit::~AuthCubit() = default;

void AuthCubit::emitState(AuthState state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

QCoro::Task<> AuthCubit::signIn(QString email, QString password)
{
    QPointer<AuthCubit> self(this);
    emitState(AuthLoading{});
    // The service and the store are copied: the request finishes even when the screen closes.
    AuthService service = m_service;
    const std::optional<tavlo::Json> user = co_await service.signInRequest(email, password);
    if (!self)
        co_return;
    if (!user) {
        emitState(AuthError{});
        co_return;
    }
    co_await saveAccount(email, password);
    if (!self)
        co_return;
    emitState(SignInSucces{});
}

QCoro::Task<bool> AuthCubit::saveAccount(QString email, QString password)
{
    AccountStore accounts = m_accounts;
    const bool saved = co_await accounts.saveAccount(email, password);
    if (!saved)
        qCWarning(lcState) << "signed in, but the account could not be saved";
    co_return saved;
}
