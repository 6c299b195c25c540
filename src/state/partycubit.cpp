/*
 * Runs the party requests and publishes their outcome as one state value, announced by
 * stateChanged. The bool an operation returns tells whether the request itself succeeded, while
 * the state carries the details. Deleting ends in the same list load that a screen starts with,
 * and a generation counter settles which of several overlapping loads may publish.
 */
#include "partycubit.h"

#include "core/guarded.h"
#include "core/logging.h"

using tavlo::unlessGone;

void PartyCubit::emitState(PartyState state)
{
    // Stored before the signal, so a slot that reads state() sees the new value.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void PartyCubit::fail(const QString &message, const ApiResponse &response)
{
    emitState(PartyError{message, response.message().has_value()});
}

QCoro::Task<bool> PartyCubit::getInitialCreditParties()
{
    // If a second load starts while the first waits, the counter goes from 1 to 2; the first then
    // finds 1 != 2 and returns false without touching the state or the lists.
    const quint64 generation = ++m_loadGeneration;
    emitState(PartyLoading{});
    const auto customers = co_await unlessGone(this, m_service.getCreditSaleParties());
    if (generation != m_loadGeneration)
        co_return false;
    std::optional<QList<Party>> suppliers;
    // The suppliers are requested only once the customers have arrived; otherwise they stay unset
    // and the check below reports the failure.
    if (customers)
        suppliers = co_await unlessGone(this, m_service.getCreditPurchaseParties());
    if (generation != m_loadGeneration)
        co_return false;
    if (!customers || !suppliers) {
        emitState(PartyError{QStringLiteral("Error fetching parties")});
        co_return false;
    }
    // Both lists change together, after both answers are in, so a failed load never leaves new
    // customers beside old suppliers.
    m_customers = *customers;
    m_suppliers = *suppliers;
    emitState(CreditPartiesListRender{m_customers, m_suppliers});
    co_return true;
}

QCoro::Task<bool> PartyCubit::createParty(PartyInput input)
{
    emitState(PartyLoading{});
    const ApiResponse response = co_await unlessGone(this, m_service.createParty(input));
    if (!response.isSuccess()) {
        fail(QStringLiteral("Error creating party"), response);
        co_return false;
    }
    // Success depends on the response alone: an answer without a readable party still ends in
    // PartySuccess, with an empty party.
    std::optional<Party> stored;
    if (response.body.is_object() && response.body.contains("party")) {
        QString error;
        stored = Party::fromMap(response.body["party"], &error);
        if (!stored)
            qCWarning(lcState) << "created party does not decode:" << error;
    }
    emitState(PartySuccess{std::move(stored)});
    co_return true;
}

QCoro::Task<bool> PartyCubit::updateParty(PartyInput input)
{
    const ApiResponse response = co_await unlessGone(this, m_service.updateParty(input));
    if (!response.isSuccess()) {
        fail(QStringLiteral("Error updating party"), response);
        co_return false;
    }
    std::optional<Party> stored;
    if (response.body.is_object() && response.body.contains("party"))
        stored = Party::fromMap(response.body["party"]);
    emitState(PartySuccess{std::move(stored)});
    co_return true;
}

QCoro::Task<bool> PartyCubit::deleteParty(Party party)
{
    const ApiResponse response = co_await unlessGone(this, m_service.deleteParty(party));
    if (!response.isSuccess()) {
        fail(QStringLiteral("Error deleting party"), response);
        co_return false;
    }
    // The result of the load is not passed on: true means the party was deleted, even if the state
    // now holds a load error.
    co_await getInitialCreditParties();
    co_return true;
}
