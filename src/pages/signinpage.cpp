#include "signinpage.h"

#include "app/navigator.h"
#include "app/routes.h"

SignInPage::SignInPage(QObject *parent) : PageObject(parent), m_cubit(new AuthCubit(this))
{
    connect(m_cubit, &AuthCubit::stateChanged, this, &SignInPage::onState);
}

SignInPage::~SignInPage() = default;

void SignInPage::setEmail(const QString &email)
{
    assign(m_email, email, &SignInPage::emailChanged);
}

void SignInPage::setPassword(const QString &password)
{
    assign(m_password, password, &SignInPage::passwordChanged);
}

void SignInPage::setRememberMe(bool on)
{
    assign(m_rememberMe, on, &SignInPage::rememberMeChanged);
}

void SignInPage::_onTapLogin()
{
    launch(login());
}

QCoro::Task<> SignInPage::login()
{
    co_await m_cubit->signIn(m_email, m_password);
}

void SignInPage::_onTapForgotPassword()
{
    navigator().pushNamed(Routes::forgotPassword);
}

void SignInPage::onState()
{
    Q_EMIT loadingChanged();
    switch (m_cubit->kind()) {
    case AuthCubit::Kind::SignInSucces:
        navigator().pushNamedAndRemoveAll(Routes::home);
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
