#pragma once

#include "fakebackend.h"
#include "models/orderiteminput.h"
#include "models/product.h"

#include <nlohmann/json.hpp>

#include <QUrlQuery>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

/** Inventory items as the backend sends them, for tests of the product screens and services. */
namespace productfixtures {

using Json = nlohmann::ordered_json;

/** An item without GST details: id, name, stock and selling price. */
inline Json item(const std::string &id, const std::string &name, double stock = 10,
                 double sellingPrice = 100)
{
    return Json{{"_id", id},
                {"name", name},
                {"sellingPrice", sellingPrice},
                {"barCode", nullptr},
                {"quantity", stock},
                {"purchasePrice", 50},
                {"user", "shop1"},
                {"image", nullptr},
                {"hsn", nullptr},
                {"createdAt", "2024-02-29T05:10:11.250Z"},
                {"__v", 0}};
}

/** A bill line of `quantity` of a product made from inventory JSON. */
inline std::shared_ptr<OrderItemInput> line(const Json &item, double quantity,
                                            const QString &discount = QStringLiteral("0"),
                                            double price = 0)
{
    auto l = std::make_shared<OrderItemInput>();
    l->quantity = quantity;
    l->discountAmt = discount;
    l->price = price;
    l->product = std::make_shared<Product>(*Product::fromMap(item));
    l->product->quantityToBeSold = quantity;
    return l;
}

/** What the product list hands back: products with their chosen quantities. */
inline ProductList picked(std::initializer_list<std::pair<Json, double>> products)
{
    ProductList list;
    for (const auto &[item, quantity] : products) {
        auto product = std::make_shared<Product>(*Product::fromMap(item));
        product->quantityToBeSold = quantity;
        list.append(product);
    }
    return list;
}

/** An item at 18 % GST sold at 118 (base 100). */
inline Json gstItem(const std::string &id, const std::string &name, double stock = 10)
{
    Json j = item(id, name, stock, 118);
    j["GSTRate"] = "18";
    j["saleCGST"] = "9.00";
    j["saleSGST"] = "9.00";
    j["saleIGST"] = "18.00";
    j["baseSellingPrice"] = "100.00";
    j["purchasePrice"] = 59;
    j["purchaseCGST"] = "4.50";
    j["purchaseSGST"] = "4.50";
    j["purchaseIGST"] = "9.00";
    j["basePurchasePrice"] = "50.00";
    return j;
}

/** `count` items "p{first}" .. named "Item {n}", as one page of the inventory list. */
inline Json page(int first, int count, double stock = 10)
{
    Json list = Json::array();
    for (int i = first; i < first + count; ++i)
        list.push_back(item("p" + std::to_string(i), "Item " + std::to_string(i), stock));
    return list;
}

/** One value of a recorded request's query, decoded; "" when the query does not name it. */
inline QString queryValue(const FakeBackend::Request &request, const QString &key)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace productfixtures
