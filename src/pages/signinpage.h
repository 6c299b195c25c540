#pragma once

#include "pageobject.h"
#include "state/authcubit.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/**
 * The sign-in screen: e-mail and password as typed, "Remember me" (its own
 * mark only), "Login" and "Forgot Password?". A success opens home alone on
 * the stack; a refusal shows the form again with both fields empty, a server
 * that could not be reached leaves them as typed.
 */
class SignInPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SignInPage)
    Q_PROPERTY(AuthCubit *cubit READ cubit CONSTANT)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY rememberMeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit SignInPage(QObject *parent = nullptr);
    ~SignInPage() override;

    [[nodiscard]] AuthCubit *cubit() const { return m_cubit; }
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] bool rememberMe() const { return m_rememberMe; }
    void setRememberMe(bool on);
    [[nodiscard]] bool loading() const { return m_cubit->kind() == AuthCubit::Kind::Loading; }

    /** "Login": signs in with the two values as they stand (no checks, empty values too). */
    Q_INVOKABLE void _onTapLogin();
    /** "Forgot Password?": requests the route "/forgotPassword". */
    Q_INVOKABLE void _onTapForgotPassword();

    QCoro::Task<> login();

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void rememberMeChanged();
    void loadingChanged();

private:
    void onState();

    AuthCubit *m_cubit;
    QString m_email;
    QString m_password;
    bool m_rememberMe = false;
};
