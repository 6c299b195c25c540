#include "signinpage.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "state/billing.h"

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
        // Another shop's open bills never carry over (an account added from
        // "Switch Account" signs in here).
        locator().get<Billing>().removeAll();
        navigator().pushNamedAndRemoveAll(Routes::home);
        break;
    case AuthCubit::Kind::Error:
        // The form shows again: empty after a refusal; as typed when the server
        // was not reached (nothing was wrong with it).
        if (!std::get<AuthError>(m_cubit->state()).unreachable) {
            setEmail({});
            setPassword({});
        }
        break;
    case AuthCubit::Kind::Initial:
    case AuthCubit::Kind::Loading:
        break;
    }
}
