#pragma once

#include "services/accountstore.h"
#include "services/authservice.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <variant>

/** Nothing done yet. */
struct AuthInitial
{};
/** The sign-in request is under way. */
struct AuthLoading
{};
/** Signed in. */
struct SignInSucces
{};
/** The sign-in failed. */
struct AuthError
{
    /** No answer from the server (the typed values were never judged). */
    bool unreachable = false;
};

using AuthState = std::variant<AuthInitial, AuthLoading, SignInSucces, AuthError>;

/**
 * The sign-in state of a screen: signs in, saves the account on success and
 * emits one AuthState at a time. Each screen that signs in owns one.
 */
class AuthCubit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An AuthCubit belongs to its page object")
    Q_DISABLE_COPY_MOVE(AuthCubit)
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)

public:
    /** The current state's kind, for views. */
    enum class Kind {
        Initial,      ///< AuthInitial
        Loading,      ///< AuthLoading
        SignInSucces, ///< SignInSucces
        Error,        ///< AuthError
    };
    Q_ENUM(Kind)

    /** Uses the process's backend client and saved accounts. */
    explicit AuthCubit(QObject *parent = nullptr);
    AuthCubit(AuthService service, AccountStore accounts, QObject *parent = nullptr);
    ~AuthCubit() override;

    [[nodiscard]] const AuthState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }

    /**
     * AuthLoading, then the sign-in request: a user → the account is saved and
     * SignInSucces; nothing or a failure → AuthError. A keyring that cannot be
     * reached does not stop the sign-in. True when signed in; the result
     * arrives also when the cubit went away meanwhile.
     */
    QCoro::Task<bool> signIn(QString email, QString password);

    /** Writes the saved account; false when the credential storage is unreachable. */
    QCoro::Task<bool> saveAccount(QString email, QString password);

    [[nodiscard]] AuthService &service() { return m_service; }

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(AuthState state);

    AuthService m_service;
    AccountStore m_accounts;
    AuthState m_state = AuthInitial{};
};
