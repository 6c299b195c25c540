#include "switchaccountpage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "core/logging.h"
#include "state/billing.h"

namespace {

/**
 * Signs in as `account` and, when that works, empties the open bills and opens
 * home alone: also when the screen closed meanwhile (the new login is in place).
 */
QCoro::Task<bool> signInAndOpenHome(AuthCubit *cubit, SavedAccount account)
{
    // The sign-in carries on by itself should the cubit go away with its screen.
    const bool signedIn = co_await cubit->signIn(account.email, account.password);
    if (!signedIn)
        co_return false;
    locator().get<Billing>().removeAll();
    Navigator *navigator = locator().get<GlobalServices>().navigator();
    navigator->pushNamedAndRemoveAll(Routes::home);
    co_return true;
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
    // The current login stays until the new one is known to work.
    const bool switched = co_await guarded(signInAndOpenHome(m_cubit, std::move(account)));
    m_switching = false;
    Q_EMIT switchingChanged();
    if (!switched)
        qCInfo(lcPages) << "account switch failed; the current login stays";
}

void SwitchAccountPage::setCurrentEmail(const QString &email)
{
    assign(m_currentEmail, email, &SwitchAccountPage::currentEmailChanged);
}

int SwitchAccountPage::currentIndex() const
{
    if (m_currentEmail.trimmed().isEmpty())
        return -1;
    for (qsizetype row = 0; row < m_accounts.size(); ++row) {
        if (AccountStore::sameEmail(m_accounts.at(row).email, m_currentEmail))
            return static_cast<int>(row);
    }
    return -1;
}

void SwitchAccountPage::_onTapAddAccount()
{
    // Above this screen, so that its back arrow comes back here.
    navigator().pushNamed(Routes::signIn);
}

void SwitchAccountPage::_onRemoveAccount(int index)
{
    if (index < 0 || index >= m_accounts.size() || m_switching)
        return;
    launch(remove(m_accounts.at(index).email));
}

QCoro::Task<> SwitchAccountPage::remove(QString email)
{
    AccountStore store = m_store;
    const bool removed = co_await guarded(store.removeAccount(email));
    if (!removed)
        globals().errorSnackBar(QStringLiteral("The account could not be removed."));
    co_await load();
}
