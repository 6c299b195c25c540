#pragma once

#include "models/order.h"
#include "models/party.h"
#include "models/partyargs.h"
#include "net/apiv1service.h"

#include <QList>
#include <QString>

#include <optional>

/**
 * The requests of one party's credit ledger. Customers use the sales
 * endpoints, suppliers the purchase endpoints; the kind-neutral operations
 * take the `PartyKind` and the named pairs call them.
 */
class SpecificPartyService
{
public:
    SpecificPartyService() = default;
    explicit SpecificPartyService(ApiV1Service api) : m_api(api) {}

    /**
     * GET "/sales/credit-history/{id}" or "/purchase/credit-history/{id}": the
     * entries under "data" (a customer's decoded with `Order::fromMapForParty`,
     * a supplier's with `Order::fromMap`); nothing when that failed.
     */
    QCoro::Task<std::optional<QList<Order>>> creditHistory(PartyKind kind, QString partyId);
    /** GET "/party/sale/credit/{id}" or "/party/purchase/credit/{id}": the party under "data". */
    QCoro::Task<std::optional<Party>> partyDetails(PartyKind kind, QString partyId);
    /** POST the entry (`Party::toMap`) to the party's credit history; {id} is the entry's "_id". */
    QCoro::Task<ApiResponse> postEntry(PartyKind kind, Party entry);
    /** PUT "/upd/salesOrder/{id}" or "/upd/purchaseOrder/{id}" with {"total": amount}. */
    QCoro::Task<ApiResponse> changeAmount(PartyKind kind, QString entryId, double amount);
    /** DELETE "/salesOrder/{id}" or "/purchaseOrder/{id}". */
    QCoro::Task<ApiResponse> deleteEntry(PartyKind kind, QString entryId);

    QCoro::Task<std::optional<QList<Order>>> getSalesCreditHistory(QString partyId)
    {
        return creditHistory(PartyKind::customer, std::move(partyId));
    }
    QCoro::Task<std::optional<QList<Order>>> getpurchaseCreditHistory(QString partyId)
    {
        return creditHistory(PartyKind::supplier, std::move(partyId));
    }
    QCoro::Task<std::optional<Party>> getCreditSaleParty(QString partyId)
    {
        return partyDetails(PartyKind::customer, std::move(partyId));
    }
    QCoro::Task<std::optional<Party>> getCreditPurchaseParty(QString partyId)
    {
        return partyDetails(PartyKind::supplier, std::move(partyId));
    }
    QCoro::Task<ApiResponse> updateSalesCredit(Party entry)
    {
        return postEntry(PartyKind::customer, std::move(entry));
    }
    QCoro::Task<ApiResponse> updatepurchasedCredit(Party entry)
    {
        return postEntry(PartyKind::supplier, std::move(entry));
    }
    QCoro::Task<ApiResponse> updateSaleAmount(QString entryId, double amount)
    {
        return changeAmount(PartyKind::customer, std::move(entryId), amount);
    }
    QCoro::Task<ApiResponse> updatepurchasedAmount(QString entryId, double amount)
    {
        return changeAmount(PartyKind::supplier, std::move(entryId), amount);
    }
    QCoro::Task<ApiResponse> deletesaleAmount(QString entryId)
    {
        return deleteEntry(PartyKind::customer, std::move(entryId));
    }
    QCoro::Task<ApiResponse> deletepurchaseAmount(QString entryId)
    {
        return deleteEntry(PartyKind::supplier, std::move(entryId));
    }

    /**
     * The entries under "data" of a history answer, decoded as `kind` says.
     * Nothing (and the reason in `error`) when one does not decode.
     */
    [[nodiscard]] static std::optional<QList<Order>>
    decodeHistory(PartyKind kind, const tavlo::Json &body, QString *error = nullptr);

private:
    ApiV1Service m_api;
};
