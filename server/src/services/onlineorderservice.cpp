/*
 * Lists and decides a shop's online orders, and takes in new ones. For the intake, issueIntakeKey
 * stores the digest of a new key, shopOfIntakeKey turns a received key back into its shop, and
 * receive builds an order from that shop's products before inserting it. A decision or an intake
 * runs in one transaction, which a refusal leaves by an exception.
 */
#include "services/onlineorderservice.h"

#include "core/crypto.h"
#include "store/database.h"
#include "store/onlineorderrepository.h"
#include "store/productrepository.h"

namespace tavlo {

OnlineOrderService::OnlineOrderService(Database &db, const Settings &settings)
    : m_db(db), m_settings(settings)
{}

std::vector<OnlineOrder> OnlineOrderService::list(const std::string &shopId)
{
    return m_db.read([&](Connection &c) { return OnlineOrderRepository(c).all(shopId); });
}

std::vector<OnlineOrder> OnlineOrderService::decide(const std::string &shopId,
                                                    const std::string &orderId, bool accept)
{
    return m_db.transaction([&](Connection &c) {
        OnlineOrderRepository orders(c);
        // Pending is the condition of the change, so a second decision changes nothing. find then
        // separates an unknown order from a decided one: accepting twice gives a Conflict the
        // second time.
        if (!orders.setStatus(shopId, orderId, onlinestatus::kPending,
                              accept ? onlinestatus::kConfirmed : onlinestatus::kRejected)) {
            if (!orders.find(shopId, orderId))
                throw DomainError(Failure::NotFound, "Order not found");
            throw DomainError(Failure::Conflict, "This order was accepted or rejected already");
        }
        return orders.all(shopId);
    });
}

std::string OnlineOrderService::issueIntakeKey(const std::string &shopId)
{
    // The digest covers the prefix too, so a caller has to send the text exactly as returned.
    std::string key = "tik_" + newToken();
    m_db.transaction([&](Connection &c) {
        IntakeKeyRepository(c).set(shopId, tokenDigest(key), m_settings.now());
    });
    return key;
}

std::string OnlineOrderService::shopOfIntakeKey(const std::string &key)
{
    // Keys are long random texts: looking up the digest is as good as a
    // constant-time comparison, and the key itself is never stored.
    std::optional<std::string> shop;
    // A missing key skips the database and ends in the same refusal as an unknown one.
    if (!key.empty())
        shop = m_db.read(
            [&](Connection &c) { return IntakeKeyRepository(c).shopOf(tokenDigest(key)); });
    if (!shop)
        throw DomainError(Failure::NotSignedIn, "A valid intake key is required");
    return *shop;
}

OnlineOrder OnlineOrderService::receive(const std::string &shopId, const IntakeOrder &intake)
{
    OnlineOrder order;
    order.createdAt = m_settings.now();
    order.id = newObjectId(order.createdAt);
    order.shopId = shopId;
    order.consumer = intake.consumer;
    order.address = intake.address.dump();
    m_db.transaction([&](Connection &c) {
        ProductRepository products(c);
        for (std::size_t i = 0; i < intake.lines.size(); ++i) {
            const IntakeLine &line = intake.lines[i];
            // Counts from 0: the third line is reported as items[2].productId.
            const std::string field = "items[" + std::to_string(i) + "].productId";
            auto product = products.find(shopId, line.productId);
            // A refused line throws before the insert below, so one bad line keeps the whole order
            // out.
            if (!product)
                throw BadRequest(field + ": the shop has no such product");
            if (!product->fields.available)
                throw BadRequest(field + ": the product is not offered now");
            // The price comes from the product, not from the intake line. The item holds its own
            // copy of name, price and image, so a later change of the product leaves the order as
            // it was.
            OnlineOrderItem item;
            item.id = newObjectId(order.createdAt);
            item.productId = product->id;
            item.productName = product->fields.name;
            item.productPrice = product->fields.sellingPrice;
            item.productImage = product->imageUrl;
            item.quantity = line.quantity;
            order.items.push_back(std::move(item));
        }
        OnlineOrderRepository(c).insert(order);
    });
    return order;
}

} // namespace tavlo
