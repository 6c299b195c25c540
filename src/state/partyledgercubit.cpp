/*
 * Loads one party's ledger and applies changes to it, publishing each result as a state. Changes
 * are not worked into the entries locally: after a successful one, reload fetches the entries and
 * the party again, so what is shown comes from the server. The party kind fixed at construction
 * goes along with every service call, and a generation counter lets only the latest load publish.
 */
#include "partyledgercubit.h"

#include "core/guarded.h"

using tavlo::unlessGone;

void SpecificPartyCubit::emitState(SpecificPartyState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<bool> SpecificPartyCubit::reload(QString partyId)
{
    const quint64 generation = ++m_loadGeneration;
    const auto entries = co_await unlessGone(this, m_service.creditHistory(m_partyKind, partyId));
    // Checked after each wait, since a newer load may have started meanwhile; the older one then
    // ends without a state.
    if (generation != m_loadGeneration)
        co_return false;
    std::optional<Party> party;
    if (entries)
        party = co_await unlessGone(this, m_service.partyDetails(m_partyKind, partyId));
    if (generation != m_loadGeneration)
        co_return false;
    if (!entries || !party) {
        // Not yet reported to the user, and marked as a failed load, unlike the errors of the
        // change operations.
        emitState(SpecificPartyError{QStringLiteral("Error loading the ledger"), false, true});
        co_return false;
    }
    emitState(SpecificPartyListRender{*entries, *party});
    co_return true;
}

QCoro::Task<bool> SpecificPartyCubit::getInitialHistory(QString partyId)
{
    // Loading is emitted here and not in reload, so after a change the previous state stays in
    // place until the fresh ledger arrives.
    emitState(SpecificPartyLoading{});
    co_return co_await reload(partyId);
}

QCoro::Task<bool> SpecificPartyCubit::updateHistory(Party entry)
{
    // The _id of the entry serves as the id of the party whose ledger is loaded after the post.
    const QString partyId = entry._id.value_or(QString());
    const ApiResponse response = co_await unlessGone(this, m_service.postEntry(m_partyKind, entry));
    if (!response.isSuccess()) {
        emitState(SpecificPartyError{QStringLiteral("Error updating party"),
                                     response.message().has_value()});
        co_return false;
    }
    // The outcome of the load is ignored: true says the entry was stored, even when the ledger
    // could not be fetched afterwards.
    co_await reload(partyId);
    co_return true;
}

QCoro::Task<bool> SpecificPartyCubit::updateAmount(QString entryId, double amount, QString partyId)
{
    const ApiResponse response =
        co_await unlessGone(this, m_service.changeAmount(m_partyKind, entryId, amount));
    if (!response.isSuccess()) {
        emitState(SpecificPartyError{QStringLiteral("Error updating party"),
                                     response.message().has_value()});
        co_return false;
    }
    co_await reload(partyId);
    co_return true;
}

QCoro::Task<bool> SpecificPartyCubit::deleteEntry(QString entryId, QString partyId)
{
    const ApiResponse response =
        co_await unlessGone(this, m_service.deleteEntry(m_partyKind, entryId));
    if (response.isSuccess()) {
        co_await reload(partyId);
        co_return true;
    }
    const auto message = response.message();
    if (response.failure == ApiResponse::Failure::Http || !response.failed()) {
        // The server answered and refused: nothing changed.
        emitState(SpecificPartyError{message.value_or(QStringLiteral("Error deleting the entry")),
                                     message.has_value()});
        co_return false;
    }
    // No answer: the entry may or may not be gone; the fresh load tells.
    emitState(SpecificPartyError{response.errorText.isEmpty()
                                     ? QStringLiteral("Error deleting the entry")
                                     : response.errorText});
    // The load replaces the error just emitted with the ledger or a load error. The result stays
    // false even if the fresh entries show the deletion went through.
    co_await reload(partyId);
    co_return false;
}
