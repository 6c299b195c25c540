#pragma once

#include "models/order.h"
#include "models/party.h"
#include "models/partyargs.h"
#include "services/partyledgerservice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <variant>

/** Just created. */
struct SpecificPartyInitial
{};

/** The entries and the party are being loaded. */
struct SpecificPartyLoading
{};

/** A request failed. */
struct SpecificPartyError
{
    QString message;
    /** The backend client already showed the server's own message for it. */
    bool reported = false;
    /** The entries or the balance could not be loaded: there is nothing current to show. */
    bool loadFailed = false;
};

/** The ledger: its entries (as they arrived) and the party with its balance. */
struct SpecificPartyListRender
{
    QList<Order> entries;
    Party partyDetails;
};

using SpecificPartyState = std::variant<SpecificPartyInitial, SpecificPartyLoading,
                                        SpecificPartyError, SpecificPartyListRender>;

/**
 * One party's credit ledger: loads its entries and balance, posts payments
 * and credit, changes and deletes pure credit entries. A customer's ledger
 * uses the sales endpoints, a supplier's the purchase endpoints. Every change
 * ends in a fresh load; when loads overlap, only the latest one emits.
 */
class SpecificPartyCubit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpecificPartyCubit)

public:
    enum class Kind { Initial, Loading, Error, ListRender };
    Q_ENUM(Kind)

    explicit SpecificPartyCubit(PartyKind partyKind, QObject *parent = nullptr)
        : QObject(parent), m_partyKind(partyKind)
    {}

    [[nodiscard]] PartyKind partyKind() const { return m_partyKind; }
    [[nodiscard]] const SpecificPartyState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }

    /**
     * Loading, then the entries and then the party: ListRender, or an error
     * with `loadFailed` ("Error loading the ledger").
     */
    QCoro::Task<bool> getInitialHistory(QString partyId);
    /**
     * Posts a new entry and, when it was stored, loads the ledger again. True
     * when the entry was stored; a refused entry emits "Error updating party".
     */
    QCoro::Task<bool> updateHistory(Party entry);
    /** Changes a pure credit entry's total; then as `updateHistory`. */
    QCoro::Task<bool> updateAmount(QString entryId, double amount, QString partyId);
    /**
     * Deletes a pure credit entry. A refusal emits the server's message and
     * stops; when the request did not get through, the error is emitted and
     * the ledger is loaded again (it may have been deleted).
     */
    QCoro::Task<bool> deleteEntry(QString entryId, QString partyId);

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(SpecificPartyState state);
    /** The entries, then the party; emits ListRender or a load error. */
    QCoro::Task<bool> reload(QString partyId);

    PartyKind m_partyKind;
    SpecificPartyService m_service;
    SpecificPartyState m_state;
    quint64 m_loadGeneration = 0;
};
