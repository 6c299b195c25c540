#include "homepage.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "models/order.h"
#include "models/routeargs.h"
#include "pages/pinvalidation.h"
#include "platform/preferences.h"
#include "services/authservice.h"
#include "state/billing.h"

#include <QPointer>

namespace {

Navigator &navigator()
{
    return *locator().get<GlobalServices>().navigator();
}

} // namespace

HomePage::HomePage(QObject *parent) : QObject(parent)
{
    connect(&m_cubit, &HomeCubit::stateChanged, this, &HomePage::stateChanged);
    connect(&m_cubit, &HomeCubit::loadFailedChanged, this, &HomePage::loadFailedChanged);
}

void HomePage::open()
{
    if (m_opened)
        return;
    m_opened = true;
    m_cubit.currentUser();
    locator().get<Preferences>().writeFlagDefaults();
}

QString HomePage::businessName() const
{
    const User *user = m_cubit.user();
    return user && user->businessName ? *user->businessName : QString();
}

QString HomePage::email() const
{
    const User *user = m_cubit.user();
    return user && user->email ? *user->email : QString();
}

void HomePage::push(const QString &route, const QVariant &argument)
{
    navigator().pushNamed(route, argument);
}

void HomePage::openProducts()
{
    ProductListPageArgs args;
    args.isSelecting = false;
    args.orderType = OrderType::none;
    push(QStringLiteral("/search-product-list-screen"), QVariant::fromValue(args));
}

void HomePage::openParty()
{
    push(QStringLiteral("/party_list"));
}
void HomePage::openExpense()
{
    push(QStringLiteral("/expense"));
}
void HomePage::openReports()
{
    push(QStringLiteral("/reports_page"));
}
void HomePage::openPurchase()
{
    push(QStringLiteral("/create_purchase"));
}

void HomePage::openSale()
{
    push(QStringLiteral("/create_sale"), QVariant::fromValue(BillingPageArgs{}));
}

void HomePage::openSaleReturn()
{
    push(QStringLiteral("/create_sale_return"));
}
void HomePage::openSwitchAccount()
{
    push(QStringLiteral("Switch_Account"));
}

void HomePage::openEstimates()
{
    EstimateBillingPageArgs args;
    args.estimateOrder = std::make_shared<Order>();
    args.estimateOrder->tableNo = QStringLiteral("-1");
    args.isEdit = false;
    push(QStringLiteral("/create_estimate"), QVariant::fromValue(args));
}

void HomePage::openPreferences()
{
    openPreferencesTask();
}

QCoro::Task<> HomePage::openPreferencesTask()
{
    QPointer<HomePage> self(this);
    const bool unlocked = co_await PinValidation::guard();
    if (!self || !unlocked)
        co_return;
    push(QStringLiteral("default-preferences"));
}

void HomePage::openChangePassword()
{
    openChangePasswordTask();
}

QCoro::Task<> HomePage::openChangePasswordTask()
{
    QPointer<HomePage> self(this);
    QVariant user;
    if (const User *current = m_cubit.user())
        user = QVariant::fromValue(*current);
    co_await navigator().pushNamedForResult(QStringLiteral("changepassword"), user);
    if (self)
        Q_EMIT closeDrawerRequested();
}

void HomePage::openAbout()
{
    push(QStringLiteral("about"));
}

void HomePage::logout()
{
    AuthService().signOut();
    locator().get<Billing>().removeAll();
    navigator().pushNamedAndRemoveAll(QStringLiteral("/sign-in"));
}
