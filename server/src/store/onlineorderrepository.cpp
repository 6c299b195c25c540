/*
 * Stores and reads online orders and the digests of shops' intake keys through a borrowed
 * Connection. An order is split over two tables: one row for the order and one row per item, tied
 * by the order's id. Reads go the other way, first building orders without items and then letting
 * readItems attach them. Nothing here opens a transaction, so calls that run several statements
 * take effect as a unit only inside one the caller holds.
 */
#include "store/onlineorderrepository.h"

#include <unordered_map>

namespace tavlo {
namespace {

// readOrder picks these columns by position, so both must change together: address is cell 3 here
// and there.
constexpr const char *kOrderColumns = "id, shop_id, consumer, address, created_at, version";

// Leaves items empty; readItems fills them afterwards.
OnlineOrder readOrder(const Row &r)
{
    OnlineOrder o;
    o.id = r.text(0);
    o.shopId = r.text(1);
    o.consumer = r.optText(2);
    o.address = r.text(3);
    o.createdAt = r.integer(4);
    o.version = r.integer(5);
    return o;
}

} // namespace

void OnlineOrderRepository::insert(const OnlineOrder &order)
{
    m_c.exec("INSERT INTO online_orders (id, shop_id, consumer, address, created_at, version)"
             " VALUES (?, ?, ?, ?, ?, ?)",
             {order.id, order.shopId, order.consumer ? Value(*order.consumer) : Value(),
              order.address, order.createdAt, order.version});
    // The position keeps the sequence of order.items, counting from 0: three items get 0, 1 and 2.
    // Both item queries sort by it, and setStatus takes the lowest one as the order's first item.
    std::int64_t position = 0;
    for (const OnlineOrderItem &item : order.items)
        m_c.exec("INSERT INTO online_order_items (id, order_id, shop_id, position, product_id,"
                 " product_name, product_price, product_image, quantity, status)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {item.id, order.id, order.shopId, position++, item.productId, item.productName,
                  item.productPrice, item.productImage ? Value(*item.productImage) : Value(),
                  item.quantity, item.status});
}

// Appends to each order's items, so the orders must arrive with empty lists.
void OnlineOrderRepository::readItems(std::vector<OnlineOrder> &orders, const std::string &shopId)
{
    if (orders.empty())
        return;
    // The map points into the vector, so orders must not grow or shrink until the loop below is
    // done.
    std::unordered_map<std::string, OnlineOrder *> byId;
    for (OnlineOrder &o : orders)
        byId[o.id] = &o;
    const std::string itemColumns = "SELECT i.order_id, i.id, i.product_id, i.product_name,"
                                    " i.product_price, i.product_image, i.quantity, i.status"
                                    " FROM online_order_items i";
    std::vector<Row> rows;
    // One order fetches just its own items. For more, a single query reads all items of the shop,
    // so a list of 50 orders costs one item query and not 50.
    if (orders.size() == 1)
        rows =
            m_c.query(itemColumns + " WHERE i.shop_id = ? AND i.order_id = ? ORDER BY i.position",
                      {shopId, orders.front().id});
    else
        rows = m_c.query(itemColumns + " WHERE i.shop_id = ? ORDER BY i.order_id, i.position",
                         {shopId});
    for (const Row &r : rows) {
        const auto it = byId.find(r.text(0));
        // The wider query filters by shop alone, so it can return items of an order that is not in
        // the list; those are skipped.
        if (it == byId.end())
            continue;
        OnlineOrderItem item;
        item.id = r.text(1);
        item.productId = r.text(2);
        item.productName = r.text(3);
        item.productPrice = r.real(4);
        item.productImage = r.optText(5);
        item.quantity = r.integer(6);
        item.status = r.text(7);
        it->second->items.push_back(std::move(item));
    }
}

std::vector<OnlineOrder> OnlineOrderRepository::all(const std::string &shopId)
{
    std::vector<OnlineOrder> orders;
    for (const Row &r : m_c.query(std::string("SELECT ") + kOrderColumns +
                                      " FROM online_orders WHERE shop_id = ? ORDER BY seq",
                                  {shopId}))
        orders.push_back(readOrder(r));
    readItems(orders, shopId);
    return orders;
}

std::optional<OnlineOrder> OnlineOrderRepository::find(const std::string &shopId,
                                                       const std::string &id)
{
    auto rows = m_c.query(std::string("SELECT ") + kOrderColumns +
                              " FROM online_orders WHERE shop_id = ? AND id = ?",
                          {shopId, id});
    if (rows.empty())
        return std::nullopt;
    // A vector of one lets readItems serve both find and all.
    std::vector<OnlineOrder> one{readOrder(rows[0])};
    readItems(one, shopId);
    return std::move(one.front());
}

bool OnlineOrderRepository::setStatus(const std::string &shopId, const std::string &id,
                                      const std::string &from, const std::string &to)
{
    // The order's row is written first: a second terminal deciding the same
    // order waits here until this transaction ends, and then reads the
    // status this one left.
    if (m_c.exec("UPDATE online_orders SET version = version + 1 WHERE shop_id = ? AND id = ?",
                 {shopId, id}) == 0)
        return false;
    // The first item's status stands for the whole order. If two calls both want to leave status
    // A, the first sets B, and the second then reads B, which is not A, and gets false.
    const auto first = m_c.query("SELECT status FROM online_order_items WHERE shop_id = ? AND"
                                 " order_id = ? ORDER BY position LIMIT 1",
                                 {shopId, id});
    // An order without items also ends here. The version has already been raised at this point,
    // which is why the caller has to roll back on false.
    if (first.empty() || first[0].text(0) != from)
        return false;
    m_c.exec("UPDATE online_order_items SET status = ? WHERE shop_id = ? AND order_id = ?",
             {to, shopId, id});
    return true;
}

void IntakeKeyRepository::set(const std::string &shopId, const std::string &digest,
                              std::int64_t now)
{
    // Deleting first keeps one row per shop; afterwards shopOf no longer finds the old digest.
    m_c.exec("DELETE FROM intake_keys WHERE shop_id = ?", {shopId});
    m_c.exec("INSERT INTO intake_keys (digest, shop_id, created_at) VALUES (?, ?, ?)",
             {digest, shopId, now});
}

std::optional<std::string> IntakeKeyRepository::shopOf(const std::string &digest)
{
    auto rows = m_c.query("SELECT shop_id FROM intake_keys WHERE digest = ?", {digest});
    if (rows.empty())
        return std::nullopt;
    return rows[0].text(0);
}

} // namespace tavlo
