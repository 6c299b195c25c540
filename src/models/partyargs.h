#pragma once

#include "party.h"

#include <QMetaType>
#include <QString>

/** Which list a party is kept in: the tab index of the party screen. */
enum class PartyKind { customer = 0, supplier = 1 };

/** 0 → customer, 1 → supplier; any other index counts as customer. */
[[nodiscard]] PartyKind partyKindFromIndex(int kindIndex);
/** "customer" or "supplier": the party's "type" on the wire. */
[[nodiscard]] QString partyTypeText(PartyKind kind);

/**
 * Argument of "/create_party": the party editor. Every field is present; a new
 * party has an empty `id`. The editor closes with `true` once the party was
 * saved, so an opener awaits `Navigator::pushNamedForResult` and reads the
 * created party back from its list or search.
 */
class CreatePartyArguments
{
public:
    /** The party's backend id; "" for a new party. */
    QString id;
    QString name;
    QString phoneNumber;
    QString address;
    /** "customer" or "supplier": the party's type. */
    QString type = QStringLiteral("customer");

    /** A new party of `kind` (every text empty). */
    [[nodiscard]] static CreatePartyArguments newParty(PartyKind kind);
    /** An existing party, listed as `kind`: an absent text is passed as "". */
    [[nodiscard]] static CreatePartyArguments editParty(const Party &party, PartyKind kind);

    [[nodiscard]] bool isNew() const { return id.isEmpty(); }

    friend bool operator==(const CreatePartyArguments &, const CreatePartyArguments &) = default;
};

/** Argument of "/party_credit": one party's credit ledger. */
class ScreenArguments
{
public:
    /** The party's "_id". */
    QString partyId;
    QString name;
    QString phoneNumber;
    /** 0 customer, 1 supplier: the tab the party was opened from. */
    int kindIndex = 0;

    /** The party as listed in tab `kindIndex`; absent texts become "". */
    [[nodiscard]] static ScreenArguments forParty(const Party &party, int kindIndex);

    [[nodiscard]] PartyKind kind() const { return partyKindFromIndex(kindIndex); }

    friend bool operator==(const ScreenArguments &, const ScreenArguments &) = default;
};

Q_DECLARE_METATYPE(CreatePartyArguments)
Q_DECLARE_METATYPE(ScreenArguments)
