/*
 * Loads and changes one party's credit ledger over HTTP, with the party kind choosing between the
 * purchase and the sales endpoints in each operation. The two reads wait for the answer, unpack
 * what lies under "data" and turn a failed request or an undecodable body into nothing, logging
 * only the second. The three writes hand back the client's task unchanged, so their callers judge
 * the ApiResponse themselves.
 */
#include "partyledgerservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"
#include "models/fieldreader.h"

using tavlo::Json;

namespace {

// Reading the history and posting an entry share this path, so a change here moves both. The id is
// encoded as one segment, so a slash in it cannot add a path level.
QString historyPath(PartyKind kind, const QString &partyId)
{
    return (kind == PartyKind::supplier ? QStringLiteral("/purchase/credit-history/")
                                        : QStringLiteral("/sales/credit-history/")) +
           tavlo::encodePathSegment(partyId);
}

} // namespace

std::optional<QList<Order>> SpecificPartyService::decodeHistory(PartyKind kind, const Json &body,
                                                                QString *error)
{
    // The shape is tested before the lookup, because indexing a const object by a missing key is
    // undefined in this JSON library.
    if (!body.is_object() || !body.contains("data") || !body["data"].is_array()) {
        tavlo::setError(error, QStringLiteral("no list under \"data\""));
        return std::nullopt;
    }
    QList<Order> entries;
    // One bad entry discards the entries decoded so far, so a caller cannot take a partial ledger
    // for a complete one. An empty array is a success and gives an empty list.
    for (const Json &element : body["data"]) {
        QString why;
        auto entry = kind == PartyKind::supplier ? Order::fromMap(element, &why)
                                                 : Order::fromMapForParty(element, &why);
        if (!entry) {
            tavlo::setError(error, why);
            return std::nullopt;
        }
        entries.append(std::move(*entry));
    }
    return entries;
}

QCoro::Task<std::optional<QList<Order>>> SpecificPartyService::creditHistory(PartyKind kind,
                                                                             QString partyId)
{
    const ApiResponse response = co_await m_api.getRequest(historyPath(kind, partyId));
    if (!response.isSuccess())
        co_return std::nullopt;
    QString error;
    auto entries = decodeHistory(kind, response.body, &error);
    if (!entries)
        qCWarning(lcServices) << "credit history does not decode:" << error;
    co_return entries;
}

QCoro::Task<std::optional<Party>> SpecificPartyService::partyDetails(PartyKind kind,
                                                                     QString partyId)
{
    const QString path = (kind == PartyKind::supplier ? QStringLiteral("/party/purchase/credit/")
                                                      : QStringLiteral("/party/sale/credit/")) +
                         tavlo::encodePathSegment(partyId);
    const ApiResponse response = co_await m_api.getRequest(path);
    if (!response.isSuccess())
        co_return std::nullopt;
    // Only the presence of "data" is tested here; whether its value is a party is left to
    // Party::fromMap, so a null goes through to the decoder.
    if (!response.body.is_object() || !response.body.contains("data")) {
        qCWarning(lcServices) << "party details: no party in the answer";
        co_return std::nullopt;
    }
    QString error;
    auto party = Party::fromMap(response.body["data"], &error);
    if (!party)
        qCWarning(lcServices) << "party details do not decode:" << error;
    co_return party;
}

QCoro::Task<ApiResponse> SpecificPartyService::postEntry(PartyKind kind, Party entry)
{
    // The path comes from the entry's own "_id", so the caller must pass an entry that has one.
    return m_api.postRequest(historyPath(kind, entry._id.value_or(QString())), entry.toMap());
}

QCoro::Task<ApiResponse> SpecificPartyService::changeAmount(PartyKind kind, QString entryId,
                                                            double amount)
{
    Json body = Json::object();
    body["total"] = amount;
    return m_api.putRequest((kind == PartyKind::supplier ? QStringLiteral("/upd/purchaseOrder/")
                                                         : QStringLiteral("/upd/salesOrder/")) +
                                tavlo::encodePathSegment(entryId),
                            body);
}

QCoro::Task<ApiResponse> SpecificPartyService::deleteEntry(PartyKind kind, QString entryId)
{
    return m_api.deleteRequest((kind == PartyKind::supplier ? QStringLiteral("/purchaseOrder/")
                                                            : QStringLiteral("/salesOrder/")) +
                               tavlo::encodePathSegment(entryId));
}
