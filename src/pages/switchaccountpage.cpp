#include "switchaccountpage.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "state/billing.h"

#include <QPointer>

SwitchAccountPage::SwitchAccountPage(QObject *parent)
    : QObject(parent), m_cubit(new AuthCubit(this))
{}

SwitchAccountPage::SwitchAccountPage(AccountStore store, AuthCubit *cubit, QObject *parent)
    : QObject(parent), m_store(store), m_cubit(cubit)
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
    QPointer<SwitchAccountPage> self(this);
    AccountStore store = m_store;
    const AccountStore::Listing listing = co_await store.accounts();
    if (!self)
        co_return;
    m_accounts = listing.accounts;
    m_available = listing.available;
    m_loaded = true;
    Q_EMIT accountsChanged();
}

void SwitchAccountPage::_onTapAccount(int index)
{
    if (index < 0 || index >= m_accounts.size() || m_switching)
        return;
    switchTo(m_accounts.at(index));
}

QCoro::Task<> SwitchAccountPage::switchTo(SavedAccount account)
{
    QPointer<SwitchAccountPage> self(this);
    m_switching = true;
    Q_EMIT switchingChanged();
    locator().get<Billing>().removeAll();
    m_cubit->service().signOut();
    co_await m_cubit->signIn(account.email, account.password);
    // Home opens whatever the sign-in's outcome (a failed one leaves no login).
    locator().get<GlobalServices>().navigator()->pushNamedAndRemoveAll(QStringLiteral("/home"));
    if (!self)
        co_return;
    m_switching = false;
    Q_EMIT switchingChanged();
}

void SwitchAccountPage::_onTapAddAccount()
{
    locator().get<GlobalServices>().navigator()->pushNamedAndRemoveAll(QStringLiteral("/sign-in"));
}
