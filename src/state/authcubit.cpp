/*
 * Drives a sign-in from request to saved account and publishes each step through emitState. The
 * page that owns the cubit can close during an await, so signIn works on copies of its
 * collaborators and tests a QPointer before it emits again.
 */
#include "authcubit.h"

#include "core/logging.h"

#include <QPointer>

AuthCubit::AuthCubit(QObject *parent) : QObject(parent) {}

AuthCubit::AuthCubit(AuthService service, AccountStore accounts, QObject *parent)
    : QObject(parent), m_service(service), m_accounts(accounts)
{}

AuthCubit::~AuthCubit() = default;

void AuthCubit::emitState(AuthState state)
{
    // The state is stored before the signal, so a listener that reads kind() in its slot gets the
    // new value.
    m_state = state;
    Q_EMIT stateChanged();
}

QCoro::Task<bool> AuthCubit::signIn(QString email, QString password)
{
    QPointer<AuthCubit> self(this);
    emitState(AuthLoading{});
    // Copies: what was started finishes (the account is saved) even when the screen closed meanwhile.
    AuthService service = m_service;
    AccountStore accounts = m_accounts;
    const AuthService::SignInResult result = co_await service.signIn(email, password);
    if (!result.user) {
        if (self)
            emitState(AuthError{result.unreachable});
        co_return false;
    }
    // Saving comes before SignInSucces, so listeners to that state run after the save attempt has
    // ended.
    const bool saved = co_await accounts.saveAccount(email, password);
    if (!saved)
        qCWarning(lcState) << "signed in, but the account could not be saved";
    if (self)
        emitState(SignInSucces{});
    co_return true;
}

QCoro::Task<bool> AuthCubit::saveAccount(QString email, QString password)
{
    AccountStore accounts = m_accounts;
    const bool saved = co_await accounts.saveAccount(email, password);
    if (!saved)
        qCWarning(lcState) << "signed in, but the account could not be saved";
    co_return saved;
}
