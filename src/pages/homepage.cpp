/*
 * Loads the signed-in user through the home cubit and opens the other areas through the navigator.
 * The cubit's signals are forwarded as the page's own, and the getters read the cubit each time,
 * so the page keeps no copy of the user or the failure. Most openers go through push(), while
 * those that must wait for a PIN or a closing page run as launched tasks.
 */
#include "homepage.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "models/order.h"
#include "models/routeargs.h"
#include "pages/pinvalidation.h"
#include "platform/preferences.h"
#include "services/authservice.h"
#include "state/billing.h"

HomePage::HomePage(QObject *parent) : PageObject(parent)
{
    // Signal to signal: the names and loaded follow stateChanged, while the failure text and both
    // ways out follow loadFailedChanged.
    connect(&m_cubit, &HomeCubit::stateChanged, this, &HomePage::stateChanged);
    connect(&m_cubit, &HomeCubit::loadFailedChanged, this, &HomePage::loadFailedChanged);
}

void HomePage::opened()
{
    launch(m_cubit.currentUser());
    locator().get<Preferences>().writeFlagDefaults();
}

void HomePage::retry()
{
    // Does nothing once the user is loaded, so a late tap cannot start another load.
    if (!loaded())
        launch(m_cubit.currentUser());
}

bool HomePage::canRetry() const
{
    // canRetry() and canSignInAgain() split a failed load between them: Refused offers signing in,
    // and any other failure offers a retry.
    return loadFailed() && m_cubit.failure() != HomeCubit::Failure::Refused;
}

bool HomePage::canSignInAgain() const
{
    return loadFailed() && m_cubit.failure() == HomeCubit::Failure::Refused;
}

QString HomePage::failureText() const
{
    switch (m_cubit.failure()) {
    case HomeCubit::Failure::None:
        return {};
    case HomeCubit::Failure::Unreachable:
        return QStringLiteral("Cannot reach the server. Check the connection and try again.");
    case HomeCubit::Failure::Refused:
        return QStringLiteral("Your login has ended. Please sign in again.");
    case HomeCubit::Failure::Other:
        // Leaves the switch for the general text at the end.
        break;
    }
    return QStringLiteral("The shop could not be loaded.");
}

QString HomePage::businessName() const
{
    const User *user = m_cubit.user();
    // Gives an empty text both before a user is loaded and when the user has no business name.
    return user && user->businessName ? *user->businessName : QString();
}

QString HomePage::email() const
{
    const User *user = m_cubit.user();
    return user && user->email ? *user->email : QString();
}

void HomePage::push(const QString &route, const QVariant &argument)
{
    // Does not wait for the opened page to close; openChangePasswordTask() uses
    // pushNamedForResult() for that.
    navigator().pushNamed(route, argument);
}

void HomePage::openProducts()
{
    ProductListPageArgs args;
    args.isSelecting = false;
    args.orderType = OrderType::none;
    push(Routes::searchProductList, QVariant::fromValue(args));
}

void HomePage::openParty()
{
    push(Routes::partyList);
}

void HomePage::openExpense()
{
    push(Routes::expense);
}

void HomePage::openReports()
{
    push(Routes::reports);
}

void HomePage::openPurchase()
{
    push(Routes::createPurchase);
}

void HomePage::openSale()
{
    push(Routes::createSale, QVariant::fromValue(BillingPageArgs{}));
}

void HomePage::openSaleReturn()
{
    push(Routes::createSaleReturn);
}

void HomePage::openSwitchAccount()
{
    // The shop in use, so that the list can mark it.
    push(Routes::switchAccount, email());
}

void HomePage::openEstimates()
{
    EstimateBillingPageArgs args;
    // A new Order on each call, so that nothing carries over from an estimate opened earlier.
    args.estimateOrder = std::make_shared<Order>();
    args.estimateOrder->tableNo = QStringLiteral("-1");
    args.isEdit = false;
    push(Routes::createEstimate, QVariant::fromValue(args));
}

void HomePage::openPreferences()
{
    launch(openPreferencesTask());
}

QCoro::Task<> HomePage::openPreferencesTask()
{
    const bool unlocked = co_await guarded(PinValidation::guard());
    if (unlocked)
        push(Routes::preferences);
}

void HomePage::openChangePassword()
{
    launch(openChangePasswordTask());
}

QCoro::Task<> HomePage::openChangePasswordTask()
{
    // Stays an invalid QVariant when no user is loaded; otherwise it carries a copy of the user.
    QVariant user;
    if (const User *current = m_cubit.user())
        user = QVariant::fromValue(*current);
    co_await guarded(navigator().pushNamedForResult(Routes::changePassword, user));
    // Emitted after the wait, so the drawer is asked to close only when the password screen is
    // done.
    Q_EMIT closeDrawerRequested();
}

void HomePage::openAbout()
{
    push(Routes::about);
}

void HomePage::logout()
{
    AuthService().signOut();
    locator().get<Billing>().removeAll();
    // Comes last, after the sign-out and the clearing of the bills have been called.
    navigator().pushNamedAndRemoveAll(Routes::signIn);
}
