/*
 * Builds what the party editor and the credit ledger are opened with, from a decoded party or from
 * a kind alone. Optional texts are flattened to plain ones, so past this point an absent text and
 * an empty one look the same.
 */
#include "partyargs.h"

PartyKind partyKindFromIndex(int kindIndex)
{
    return kindIndex == 1 ? PartyKind::supplier : PartyKind::customer;
}

QString partyTypeText(PartyKind kind)
{
    return kind == PartyKind::supplier ? QStringLiteral("supplier") : QStringLiteral("customer");
}

CreatePartyArguments CreatePartyArguments::newParty(PartyKind kind)
{
    CreatePartyArguments args;
    args.type = partyTypeText(kind);
    return args;
}

CreatePartyArguments CreatePartyArguments::editParty(const Party &party, PartyKind kind)
{
    CreatePartyArguments args;
    // A party without an "_id" gets an empty id, which `isNew()` then reports as a new party.
    args.id = party._id.value_or(QString());
    args.name = party.name.value_or(QString());
    // A phone number the backend did not send decodes as the text "null".
    const QString phone = party.phoneNumber.value_or(QString());
    args.phoneNumber = tavlo::isNullText(phone) ? QString() : phone;
    args.address = party.address.value_or(QString());
    // The party's own `type` is not consulted; the caller's `kind` decides.
    args.type = partyTypeText(kind);
    return args;
}

ScreenArguments ScreenArguments::forParty(const Party &party, int kindIndex)
{
    ScreenArguments args;
    args.partyId = party._id.value_or(QString());
    args.name = party.name.value_or(QString());
    const QString phone = party.phoneNumber.value_or(QString());
    args.phoneNumber = tavlo::isNullText(phone) ? QString() : phone;
    args.kindIndex = kindIndex;
    return args;
}
