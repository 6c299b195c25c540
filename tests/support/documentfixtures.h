#pragma once

#include "documents/documentoutput.h"
#include "jsonfixtures.h"
#include "models/order.h"
#include "models/user.h"
#include "recordingfileopener.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

/** Shops, products and orders for the tests of the printed documents. */
namespace documentfixtures {

using Json = tavlo::Json;

/** The signed-in shop; `set` is a JSON object text written over the defaults. */
inline User account(const QString &set = QStringLiteral("{}"))
{
    const Json base = jsonfixtures::parse(QStringLiteral(R"({
        "email": "chai@example.com", "businessName": "Chai Point",
        "address": {"locality": "12 MG Road", "city": "Pune", "state": "Maharashtra", "country": "India"},
        "phoneNumber": 9876543210, "_id": "u1", "createdAt": "2024-03-05T08:37:09.123Z",
        "updatedAt": "2024-03-05T08:37:09.123Z", "GstIN": "27abcde1234f1z5", "dlNum": "DL-42"})"));
    return User::fromMap(jsonfixtures::edited(base, set, {})).value_or(User());
}

/** Masala chai at 100 with 18 % GST (base price 100 × 100 / 118), bought at 59. */
inline const char *const kChai = R"({"_id": "p1", "name": "Masala Chai", "sellingPrice": 100,
    "purchasePrice": 59, "quantity": 40, "createdAt": "2024-02-29T05:10:11.250Z", "__v": 0,
    "GSTRate": "18", "baseSellingPrice": "84.7457627118644", "saleIGST": "15.25",
    "saleCGST": "7.63", "saleSGST": "7.63", "basePurchasePrice": "50.00", "purchaseIGST": "9.00",
    "purchaseCGST": "4.50", "purchaseSGST": "4.50", "hsn": "0902", "mrp": 125,
    "expiryDate": "2025-03-31T18:30:00.000Z"})";

/** A biscuit at 10 without GST details, bought at 8. */
inline const char *const kBiscuit = R"({"_id": "p2", "name": "Parle-G", "sellingPrice": 10,
    "purchasePrice": 8, "quantity": 100, "createdAt": "2024-01-15T11:45:00.000Z", "__v": 3})";

/** A product decoded from `json` with the members of `set` written over it. */
inline std::shared_ptr<Product> product(const char *json, const QString &set = QStringLiteral("{}"))
{
    const auto decoded = Product::fromMap(jsonfixtures::edited(Json::parse(json), set, {}));
    return decoded ? std::make_shared<Product>(*decoded) : nullptr;
}

inline std::shared_ptr<OrderItemInput> line(std::shared_ptr<Product> p, double quantity)
{
    auto item = std::make_shared<OrderItemInput>();
    item->price = p ? p->sellingPrice : 0;
    item->product = std::move(p);
    item->quantity = quantity;
    return item;
}

/** A new order (not saved: no creation time of its own) with the given lines. */
inline std::shared_ptr<Order> order(std::initializer_list<std::shared_ptr<OrderItemInput>> lines)
{
    auto o = std::make_shared<Order>();
    for (const auto &l : lines)
        o->orderItems.append(l);
    o->tableNo = QStringLiteral("-1");
    return o;
}

/** A documents directory of its own and a file opener that records what it was asked to open. */
struct TestOutput
{
    QTemporaryDir dir;
    std::shared_ptr<RecordingFileOpener> opener = std::make_shared<RecordingFileOpener>();

    [[nodiscard]] tavlo::documents::DocumentOutput output() const { return {dir.path(), opener}; }
    [[nodiscard]] QString file(const char *name) const
    {
        return dir.filePath(QString::fromLatin1(name));
    }
    [[nodiscard]] QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

} // namespace documentfixtures
