#pragma once

#include "models/party.h"
#include "models/partyargs.h"
#include "net/apiv1service.h"

#include <QList>
#include <QString>

#include <optional>

/**
 * The party requests: the customer and supplier lists with their balances,
 * the type-ahead search, and creating, changing and deleting a party.
 */
class PartyService
{
public:
    /** What a search asks for: at most this many parties. */
    static constexpr int searchLimit = 10;

    PartyService() = default;
    explicit PartyService(ApiV1Service api) : m_api(api) {}

    /** GET "/party/sale/credit": the customers under "data"; nothing when that failed. */
    QCoro::Task<std::optional<QList<Party>>> getCreditSaleParties();
    /** GET "/party/purchase/credit": the suppliers under "data"; nothing when that failed. */
    QCoro::Task<std::optional<QList<Party>>> getCreditPurchaseParties();

    /**
     * GET "/party/search" with "searchQuery" = `text`, "limit" = 10 and "type"
     * ("customer" or "supplier"). The parties are under "allParty" (`searchResults`).
     */
    QCoro::Task<ApiResponse> getSearch(QString text, QString type);
    /** The parties of a search answer; nothing when it failed or does not decode. */
    [[nodiscard]] static std::optional<QList<Party>> searchResults(const ApiResponse &response);

    /**
     * Whether a type-ahead text asks the server at all: not when it is empty
     * or reads as a whole number once trimmed (a phone number typed into a
     * party field gives no suggestions).
     */
    [[nodiscard]] static bool wantsSuggestions(const QString &text);
    /**
     * The type-ahead of a party field: the parties of `kind` matching `text`
     * (trimmed). No request and no parties when the text `wantsSuggestions`
     * not; no parties when the search failed (the field just shows none).
     */
    QCoro::Task<QList<Party>> suggestions(QString text, PartyKind kind);

    /** POST "/party/new" with the input's map. */
    QCoro::Task<ApiResponse> createParty(PartyInput input);
    /** PUT "/update/party/{id}" with the input's map. */
    QCoro::Task<ApiResponse> updateParty(PartyInput input);
    /** DELETE "/del/party/{_id}". */
    QCoro::Task<ApiResponse> deleteParty(Party party);

    /**
     * The list of party objects under `key` of an object body. Nothing (and the
     * reason in `error`) when it is missing or a party does not decode.
     */
    [[nodiscard]] static std::optional<QList<Party>>
    decodeList(const tavlo::Json &body, const char *key, QString *error = nullptr);

private:
    QCoro::Task<std::optional<QList<Party>>> getList(QString path);

    ApiV1Service m_api;
};
