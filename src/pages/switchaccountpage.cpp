#include "switchaccountpage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "state/billing.h"

namespace {

/** Signs in as `account`, then opens home, also when the screen closed meanwhile. */
QCoro::Task<> signInAndOpenHome(AuthCubit *cubit, SavedAccount account)
{
    // The sign-in carries on by itself should the cubit go away with its screen.
    co_await cubit->signIn(account.email, account.password);
    // Home opens whatever the sign-in's outcome (a failed one leaves no login).
    Navigator *navigator = locator().get<GlobalServices>().navigator();
    navigator->pushNamedAndRemoveAll(Routes::home);
}

} // namespace

SwitchAccountPage::SwitchAccountPage(QObject *parent)
    : PageObject(parent), m_cubit(new AuthCubit(this))
{}

SwitchAccountPage::SwitchAccountPage(AccountStore store, AuthCubit *cubit, QObject *parent)
    : PageObject(parent), m_store(store), m_cubit(cubit)
{
    m_cubit->setParent(this);
}

SwitchAccountPage::~SwitchAccountPage() = default;

QStringList SwitchAccountPage::accounts() const
{
    QStringList emails;
    for (const SavedAccount &account : m_accounts)
        emails.append(account.email);
    return emails;
}

QCoro::Task<> SwitchAccountPage::load()
{
    AccountStore store = m_store;
    const AccountStore::Listing listing = co_await guarded(store.accounts());
    m_accounts = listing.accounts;
    m_available = listing.available;
    m_loaded = true;
    Q_EMIT accountsChanged();
}

void SwitchAccountPage::_onTapAccount(int index)
{
    if (index < 0 || index >= m_accounts.size() || m_switching)
        return;
    launch(switchTo(m_accounts.at(index)));
}

QCoro::Task<> SwitchAccountPage::switchTo(SavedAccount account)
{
    m_switching = true;
    Q_EMIT switchingChanged();
    locator().get<Billing>().removeAll();
    m_cubit->service().signOut();
    co_await guarded(signInAndOpenHome(m_cubit, std::move(account)));
    m_switching = false;
    Q_EMIT switchingChanged();
}

void SwitchAccountPage::_onTapAddAccount()
{
    navigator().pushNamedAndRemoveAll(Routes::signIn);
}
