/*
 * Shows customers and suppliers in two lists and leads from a party to its ledger, its edit form
 * or its deletion. Loads go through the cubit, whose states stateChanged() turns into the two
 * lists and the status. Actions that open another screen wait for its result and then load the
 * lists again, adding a party only when one was saved. Throughout, index 1 means suppliers and any
 * other index customers.
 */
#include "partylistpage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "models/partyargs.h"
#include "pages/createpartypage.h"
#include "pages/pinvalidation.h"
#include "services/partyservice.h"
#include "state/pagedlistmodel.h"

// The suggestions get a callback instead of a fixed kind, so each call sees the tab selected at
// that moment.
PartyListPage::PartyListPage(QObject *parent)
    : PageObject(parent), m_suggestions(this, [this] { return partyKindFromIndex(m_selectedTab); })
{
    connect(&m_cubit, &PartyCubit::stateChanged, this, &PartyListPage::stateChanged);
}

PartyListPage::~PartyListPage() = default;

PagedListModelBase *PartyListPage::suggestions() const
{
    return m_suggestions.model();
}

void PartyListPage::opened()
{
    launch(reload());
}

void PartyListPage::setSelectedTab(int tab)
{
    // Anything but 1 falls back to the customers' tab: 2 or -1 both become 0.
    assign(m_selectedTab, tab == 1 ? 1 : 0, &PartyListPage::selectedTabChanged);
}

void PartyListPage::setStatus(Status status, const QString &error)
{
    if (m_status == status && m_loadError == error)
        return;
    m_status = status;
    m_loadError = error;
    Q_EMIT statusChanged();
}

void PartyListPage::stateChanged()
{
    const PartyState &state = m_cubit.state();
    if (std::holds_alternative<PartyLoading>(state)) {
        setStatus(Status::Loading);
    } else if (const auto *lists = std::get_if<CreditPartiesListRender>(&state)) {
        // Both lists are replaced before the status turns Ready, so the view does not show Ready
        // over old rows.
        m_customers.setParties(lists->customers);
        m_suppliers.setParties(lists->suppliers);
        setStatus(Status::Ready);
    } else if (const auto *error = std::get_if<PartyError>(&state)) {
        globals().errorSnackBar(error->message);
        // A failed load leaves nothing current to show; a refused delete leaves the lists.
        if (m_status == Status::Loading)
            setStatus(Status::Failed, error->message);
    }
}

void PartyListPage::retry()
{
    // Ignored unless the last load failed, so a tap during a running load does not start a second
    // one.
    if (m_status == Status::Failed)
        launch(reload());
}

void PartyListPage::searchEdited(const QString &text)
{
    m_suggestions.typed(text);
}

void PartyListPage::chooseSuggestion(int row)
{
    const std::optional<Party> picked = m_suggestions.pick(row);
    if (!picked)
        return;
    const Party &party = *picked;
    m_searchText = party.name.value_or(QString());
    Q_EMIT searchTextChanged();
    launch(ledgerOf(party, m_selectedTab));
}

const Party *PartyListPage::partyAt(int kindIndex, int row) const
{
    return (kindIndex == 1 ? m_suppliers : m_customers).at(row);
}

QCoro::Task<> PartyListPage::reload()
{
    co_await guarded(m_cubit.getInitialCreditParties());
}

// Takes the party by value, so the coroutine owns its copy however long it runs and whatever
// happens to the list it came from.
QCoro::Task<> PartyListPage::ledgerOf(Party party, int kindIndex)
{
    const ScreenArguments args = ScreenArguments::forParty(party, kindIndex);
    co_await guarded(
        navigator().pushNamedForResult(Routes::partyCredit, QVariant::fromValue(args)));
    // The balance may have changed in the ledger.
    co_await guarded(m_cubit.getInitialCreditParties());
}

void PartyListPage::openParty(int kindIndex, int row)
{
    launch(openPartyTask(kindIndex, row));
}

QCoro::Task<> PartyListPage::openPartyTask(int kindIndex, int row)
{
    const Party *party = partyAt(kindIndex, row);
    if (!party)
        co_return;
    // No guarded() is needed: ledgerOf() guards its own awaits and nothing follows here.
    co_await ledgerOf(*party, kindIndex);
}

void PartyListPage::addParty()
{
    launch(addPartyTask());
}

QCoro::Task<> PartyListPage::addPartyTask()
{
    const auto args = CreatePartyArguments::newParty(partyKindFromIndex(m_selectedTab));
    const QVariant result = co_await guarded(
        navigator().pushNamedForResult(Routes::createParty, QVariant::fromValue(args)));
    // Leaving the form without saving changes nothing, so the lists are not loaded again.
    if (CreatePartyPage::savedParty(result))
        co_await guarded(m_cubit.getInitialCreditParties());
}

void PartyListPage::editParty(int kindIndex, int row)
{
    launch(editPartyTask(kindIndex, row));
}

QCoro::Task<> PartyListPage::editPartyTask(int kindIndex, int row)
{
    const Party *listed = partyAt(kindIndex, row);
    if (!listed)
        co_return;
    // Copied before the PIN prompt, because setParties() may replace the list meanwhile and leave
    // the pointer dangling.
    const Party party = *listed;
    const bool confirmed = co_await guarded(PinValidation::guard());
    if (!confirmed)
        co_return; // not confirmed: the menu stays
    const auto args = CreatePartyArguments::editParty(party, partyKindFromIndex(kindIndex));
    co_await guarded(
        navigator().pushNamedForResult(Routes::createParty, QVariant::fromValue(args)));
    // The menu stays open beneath the form and closes once the user is back. The lists are then
    // loaded whatever the form returned.
    Q_EMIT partyMenuDone();
    co_await guarded(m_cubit.getInitialCreditParties());
}

void PartyListPage::deleteParty(int kindIndex, int row)
{
    launch(deletePartyTask(kindIndex, row));
}

QCoro::Task<> PartyListPage::deletePartyTask(int kindIndex, int row)
{
    const Party *listed = partyAt(kindIndex, row);
    if (!listed)
        co_return;
    // A copy again, since the row may be gone or hold another party once the PIN is confirmed.
    const Party party = *listed;
    const bool confirmed = co_await guarded(PinValidation::guard());
    if (!confirmed)
        co_return;
    Q_EMIT partyMenuDone();
    // The result is not read here: new lists or an error arrive through stateChanged().
    co_await guarded(m_cubit.deleteParty(party));
}
