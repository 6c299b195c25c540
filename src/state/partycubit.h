#pragma once

#include "models/party.h"
#include "services/partyservice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <variant>

/** Just created. */
struct PartyInitial
{};

/** A list load or a creation is under way. */
struct PartyLoading
{};

/** A create or update succeeded. */
struct PartySuccess
{
    /** The party as the server stored it, when its answer carried it. */
    std::optional<Party> party;
};

/** A request failed. */
struct PartyError
{
    QString message;
    /** The backend client already showed the server's own message for it. */
    bool reported = false;
};

/** Both lists are loaded. */
struct CreditPartiesListRender
{
    QList<Party> customers;
    QList<Party> suppliers;
};

using PartyState =
    std::variant<PartyInitial, PartyLoading, PartySuccess, PartyError, CreditPartiesListRender>;

/**
 * The parties of the shop: the customer and supplier lists with their
 * balances, and creating, changing and deleting a party. Each screen owns
 * one. Operations give whether they succeeded; the state tells the rest.
 */
class PartyCubit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyCubit)

public:
    enum class Kind { Initial, Loading, Success, Error, ListRender };
    Q_ENUM(Kind)

    explicit PartyCubit(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const PartyState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }
    [[nodiscard]] const QList<Party> &customers() const { return m_customers; }
    [[nodiscard]] const QList<Party> &suppliers() const { return m_suppliers; }

    /**
     * Loading, then the customers and then the suppliers; both lists are
     * replaced and rendered. A failure of either emits "Error fetching
     * parties" and keeps the lists. When loads overlap, only the latest one
     * emits.
     */
    QCoro::Task<bool> getInitialCreditParties();
    /** Loading, then Success (with the stored party) or "Error creating party". */
    QCoro::Task<bool> createParty(PartyInput input);
    /** Success or "Error updating party" (no loading state). */
    QCoro::Task<bool> updateParty(PartyInput input);
    /** Deletes the party and reloads both lists, or emits "Error deleting party". */
    QCoro::Task<bool> deleteParty(Party party);

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(PartyState state);
    void fail(const QString &message, const ApiResponse &response);

    PartyService m_service;
    PartyState m_state;
    QList<Party> m_customers;
    QList<Party> m_suppliers;
    quint64 m_loadGeneration = 0;
};
