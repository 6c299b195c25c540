#include "signinpage.h"

#include "app/globalservices.h"
#include "core/locator.h"

SignInPage::SignInPage(QObject *parent) : QObject(parent), m_cubit(new AuthCubit(this))
{
    connect(m_cubit, &AuthCubit::stateChanged, this, &SignInPage::onState);
}

SignInPage::~SignInPage() = default;

void SignInPage::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void SignInPage::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void SignInPage::setRememberMe(bool on)
{
    if (m_rememberMe == on)
        return;
    m_rememberMe = on;
    Q_EMIT rememberMeChanged();
}

void SignInPage::_onTapLogin()
{
    login();
}

QCoro::Task<> SignInPage::login()
{
    co_await m_cubit->signIn(m_email, m_password);
}

void SignInPage::_onTapForgotPassword()
{
    locator().get<GlobalServices>().navigator()->pushNamed(QStringLiteral("/forgotPassword"));
}

void SignInPage::onState()
{
    Q_EMIT loadingChanged();
    switch (m_cubit->kind()) {
    case AuthCubit::Kind::SignInSucces:
        locator().get<GlobalServices>().navigator()->pushNamedAndRemoveAll(QStringLiteral("/home"));
        break;
    case AuthCubit::Kind::Error:
        // The form shows again, empty.
        setEmail({});
        setPassword({});
        break;
    case AuthCubit::Kind::Initial:
    case AuthCubit::Kind::Loading:
        break;
    }
}
