#include "services/orderservice.h"

#include "core/crypto.h"
#include "store/database.h"
#include "store/kotrepository.h"
#include "store/orderrepository.h"
#include "store/partyrepository.h"
#include "store/productrepository.h"
#include "store/stockrepository.h"

#include <map>

namespace tavlo {
namespace {

using ojson = nlohmann::ordered_json;

void requireParty(Connection &c, const std::string &shopId, const std::optional<std::string> &id)
{
    if (id && !PartyRepository(c).find(shopId, *id))
        throw BadRequest("\"party\" is not a party of this shop");
}

/**
 * Puts each line's product copy in place of its id, and returns the stock
 * change per live product (quantity x sign). An id that is neither a product
 * of the shop nor one it deleted is a BadRequest naming the line.
 */
std::map<std::string, double> resolveLines(Connection &c, const std::string &shopId,
                                           std::vector<OrderLine> &lines, double sign)
{
    ProductRepository products(c);
    StockRepository stock(c);
    std::map<std::string, std::optional<ojson>> live;
    std::map<std::string, ojson> gone;
    std::map<std::string, double> changes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        OrderLine &line = lines[i];
        auto known = live.find(line.productId);
        if (known == live.end()) {
            std::optional<ojson> copy;
            if (auto p = products.find(shopId, line.productId))
                copy = productJson(*p);
            known = live.emplace(line.productId, std::move(copy)).first;
        }
        if (known->second) {
            line.json["product"] = *known->second;
            changes[line.productId] += sign * line.quantity;
            continue;
        }
        auto deleted = gone.find(line.productId);
        if (deleted == gone.end()) {
            auto copy = stock.deletedCopy(shopId, line.productId);
            if (!copy)
                throw BadRequest("\"orderItems[" + std::to_string(i) +
                                 "].product\" is not a product of this shop");
            deleted = gone.emplace(line.productId, std::move(*copy)).first;
        }
        line.json["product"] = deleted->second;
    }
    return changes;
}

double stockSign(OrderKind kind)
{
    switch (kind) {
    case OrderKind::Sale:
        return -1;
    case OrderKind::Purchase:
    case OrderKind::SalesReturn:
        return 1;
    case OrderKind::Estimate:
        return 0;
    }
    return 0;
}

const char *savedMessage(OrderKind kind)
{
    switch (kind) {
    case OrderKind::Sale:
        return "Sale saved";
    case OrderKind::Purchase:
        return "Purchase saved";
    case OrderKind::Estimate:
        return "Estimate saved";
    case OrderKind::SalesReturn:
        return "Sales return saved";
    }
    return "Saved";
}

Answer answerWith(int status, const char *message, const StoredOrder &order)
{
    ojson body{
        {"success", true}, {"message", message}, {recordKey(order.kind), orderRecord(order)}};
    return {status, body.dump()};
}

/** Stores a new order; a number in use is a Conflict, whoever stored it first. */
void insertOrder(Connection &c, const StoredOrder &order)
{
    // The unique index decides, also between two saves racing for one number.
    try {
        OrderRepository(c).insert(order);
    } catch (const ConstraintError &) {
        throw DomainError(Failure::Conflict, numberUsedMessage(order.kind));
    }
}

} // namespace

const char *numberUsedMessage(OrderKind kind)
{
    return kind == OrderKind::Estimate ? "Estimate number already used, please save again"
                                       : "Invoice number already used, please save again";
}

Answer OrderService::create(const std::string &shopId, OrderForm form, const SaveRequest &request)
{
    return m_saves.run(shopId, request, [&](Connection &c) {
        const std::int64_t now = m_settings.now();
        requireParty(c, shopId, form.partyId);
        OrderForm saved = form;
        givePaymentIds(saved.payments, now);
        const auto changes = resolveLines(c, shopId, saved.lines, stockSign(form.kind));
        const StoredOrder order =
            makeOrder(saved, newObjectId(now), shopId, form.returnedAt.value_or(now), now, 0);
        insertOrder(c, order);
        StockRepository(c).move(shopId, changes, now);
        // The bill of a table that paid closes with its sale.
        if (form.kind == OrderKind::Sale && order.kotId)
            PendingBillRepository(c).remove(shopId, *order.kotId);
        return answerWith(201, savedMessage(form.kind), order);
    });
}

Answer OrderService::replaceEstimate(const std::string &shopId, const std::string &estimateId,
                                     OrderForm form, const SaveRequest &request)
{
    return m_saves.run(shopId, request, [&](Connection &c) {
        OrderRepository orders(c);
        auto stored = orders.findById(shopId, OrderKind::Estimate, estimateId);
        if (!stored)
            throw DomainError(Failure::NotFound, "Estimate not found");
        if (form.number != stored->number)
            throw BadRequest("\"estimateNum\" is not the number of this estimate");
        OrderForm saved = form;
        resolveLines(c, shopId, saved.lines, 0);
        StoredOrder order = makeOrder(saved, stored->id, shopId, stored->createdAt,
                                      m_settings.now(), stored->version + 1);
        order.convertedTo = stored->convertedTo;
        orders.replace(order);
        return answerWith(200, "Estimate updated", order);
    });
}

Answer OrderService::convertEstimate(const std::string &shopId, const std::string &estimateId,
                                     const OrderForm &form, const SaveRequest &request)
{
    return m_saves.run(shopId, request, [&](Connection &c) {
        const std::int64_t now = m_settings.now();
        OrderRepository orders(c);
        auto estimate = orders.findById(shopId, OrderKind::Estimate, estimateId);
        if (!estimate)
            throw DomainError(Failure::NotFound, "Estimate not found");
        requireParty(c, shopId, form.partyId);
        const ojson record = orderRecord(*estimate);
        OrderForm sale = form;
        sale.kind = OrderKind::Sale;
        givePaymentIds(sale.payments, now);
        sale.lines = recordLines(record);
        for (const char *key : {"reciverName", "businessName", "businessAddress", "gst"})
            sale.receiver[key] = record.contains(key) ? record[key] : ojson(nullptr);
        const std::string saleId = newObjectId(now);
        // The estimate's row first: of two conversions at once, the second
        // waits here and then finds it converted.
        if (!orders.markConverted(shopId, estimateId, saleId, now))
            throw DomainError(Failure::Conflict, "Estimate already converted");
        const auto changes = resolveLines(c, shopId, sale.lines, -1);
        const StoredOrder order = makeOrder(sale, saleId, shopId, now, now, 0, estimateId);
        insertOrder(c, order);
        StockRepository(c).move(shopId, changes, now);
        return answerWith(201, "Sale saved", order);
    });
}

std::int64_t OrderService::highestNumber(const std::string &shopId, OrderKind kind)
{
    return m_db.read([&](Connection &c) { return OrderRepository(c).highestNumber(shopId, kind); });
}

std::optional<StoredOrder> OrderService::findByNumber(const std::string &shopId, OrderKind kind,
                                                      std::int64_t number)
{
    return m_db.read(
        [&](Connection &c) { return OrderRepository(c).findByNumber(shopId, kind, number); });
}

void OrderService::forEachInPeriod(const std::string &shopId, OrderKind kind, std::int64_t fromMs,
                                   std::int64_t untilMs, const ojson &user,
                                   const std::function<bool(const std::string &)> &fn)
{
    const std::string userText = user.dump();
    m_db.stream([&](Connection &c) {
        // The parties first: no other statement may run on the connection
        // while the orders stream.
        std::map<std::string, std::string, std::less<>> parties;
        PartyRepository partyRows(c);
        for (PartyType type : {PartyType::Customer, PartyType::Supplier})
            for (const Party &p : partyRows.list(shopId, type))
                parties.emplace(p.id, partyJson(p, std::nullopt).dump());
        const auto partyText = [&parties](std::string_view id) -> const std::string * {
            const auto known = parties.find(id);
            return known == parties.end() ? nullptr : &known->second;
        };
        OrderRepository(c).forEachInPeriod(shopId, kind, fromMs, untilMs,
                                           [&](const std::string &record) {
                                               return fn(reportRecord(record, partyText, userText));
                                           });
    });
}

} // namespace tavlo
