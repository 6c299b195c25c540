// seed-demo: a try-out shop with twenty products, a few customers and suppliers
// and a few online orders. Every brand and product
// name here is made up; barcodes are from the in-store range (prefix 2),
// which no manufacturer's product carries.
#include "cli/commands.h"
#include "cli/console.h"
#include "core/crypto.h"
#include "core/textnum.h"
#include "services/accountservice.h"
#include "services/inventoryservice.h"
#include "services/onlineorderservice.h"
#include "services/partyservice.h"
#include "services/secrethasher.h"
#include "store/database.h"
#include "store/onlineorderrepository.h"
#include "store/opendatabase.h"
#include "store/productrepository.h"
#include "store/shoprepository.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace tavlo::cli {
namespace {

// The address is how seedDemo recognises its own shop on a later run. If it changes, the next run
// finds no shop under it and creates another one.
constexpr const char *kDemoEmail = "demo@tavlopos.local";
// A bare file name, joined to the data directory in seedDemo. Its first line holds the password in
// plain text, which is why it is written with writeOwnerOnly.
constexpr const char *kDemoPasswordFile = "demo-password.txt";

// An EAN-13 code: twelve digits and their check digit.
std::string ean13(const std::string &twelve)
{
    // Weights alternate 1, 3, 1, 3 from the left. For "200000000001" the sum is 2*1 + 1*3 = 5, so
    // the check digit is 5 and the code is 2000000000015. The caller must pass at least twelve
    // characters, all digits, as neither is checked here.
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (twelve[i] - '0') * (i % 2 ? 3 : 1);
    // The outer % 10 matters when the sum is a multiple of ten: 10 - 0 would give 10, which is not
    // a digit, and must become 0. "200000000006" has the sum 20 and ends in 0.
    return twelve + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The tax amounts in ProductFields are text, so demoProducts passes every computed amount through
// here to get the same form, such as "12.50" for 12.5.
std::string twoDecimals(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Builds the records in memory only; seedDemo stores them. Expiry dates are counted from now, so
// the stock has both near and distant dates whatever the day of seeding.
std::vector<ProductFields> demoProducts(std::int64_t now)
{
    struct Item
    {
        const char *name;
        double price;
        double purchase;
        double quantity;
        // Kept as text because it goes into the record as it stands and is parsed to a number only
        // for the tax split.
        const char *gst;   // rate in percent, "" for none
        int expiresInDays; // 0: no expiry date
    };
    static const Item items[] = {
        {"Saral Iodised Salt 1kg", 28, 24, 120, "5", 0},
        {"Pragati Chakki Atta 5kg", 245, 220, 40, "5", 120},
        {"Kanakpur Dairy Butter 100g", 56, 50, 35, "12", 20},
        {"Kanakpur Toned Milk 500ml", 27, 25, 60, "", 2},
        {"Chandanvan Glucose Biscuits 250g", 25, 21, 200, "18", 150},
        {"Chandanvan Cashew Cookies 200g", 40, 34, 90, "18", 90},
        {"Jhatpat Masala Noodles 70g", 14, 12, 300, "12", 180},
        {"Pahadi Bagh Leaf Tea 250g", 140, 125, 50, "5", 365},
        {"Subah Instant Coffee 50g", 120, 106, 30, "18", 300},
        {"Suryakiran Sunflower Oil 1L", 155, 140, 45, "5", 200},
        {"Toor Dal 1kg", 160, 140, 70, "", 0},
        {"Basmati Rice 5kg", 520, 470, 25, "5", 0},
        {"Sugar 1kg", 46, 42, 150, "5", 0},
        {"Chatpata Bhujia 200g", 55, 47, 80, "12", 60},
        {"Neelkamal Neem Soap 125g", 48, 41, 100, "18", 0},
        {"Dantmitra Toothpaste 200g", 110, 96, 60, "18", 0},
        {"Ujla Washing Powder 1kg", 135, 118, 40, "18", 0},
        {"Paracetamol 500mg (10 tabs)", 20, 14, 150, "12", 5},
        {"Jaldhara Drinking Water 1L", 20, 15, 240, "18", 0},
        {"Eggs (tray of 30)", 210, 185, 12, "", 10},
    };
    std::vector<ProductFields> out;
    int n = 0;
    for (const Item &it : items) {
        ProductFields f;
        f.name = it.name;
        char twelve[16];
        // Seven fixed digits and a five-digit counter make the twelve that ean13 needs, and the
        // counter starts at 1 because of the pre-increment. The number follows the position in the
        // table, so putting an item in the middle shifts the barcodes of those after it.
        std::snprintf(twelve, sizeof twelve, "2000000%05d", ++n);
        f.barCode = ean13(twelve);
        f.sellingPrice = it.price;
        f.purchasePrice = it.purchase;
        f.quantity = it.quantity;
        f.mrp = it.price;
        // An empty rate skips the block, so the product keeps the default tax fields and is not
        // marked as tax-inclusive.
        if (*it.gst) {
            double r = std::stod(it.gst);
            // Prices in the table include the tax, so the untaxed base is worked backwards from
            // them. Noodles at 14 with 12 percent give 1400 / 112 = 12.50, which leaves 1.50 of
            // tax.
            double base = it.price * 100 / (100 + r), pbase = it.purchase * 100 / (100 + r);
            // The order of the values must match the members of the gst struct: the rate, then
            // half the tax, the whole tax, half the tax again and the base for the selling price,
            // then the same four for the purchase price. For the noodles the selling part is 0.75,
            // 1.50, 0.75, 12.50.
            f.gst = {it.gst,
                     twoDecimals((it.price - base) / 2),
                     twoDecimals(it.price - base),
                     twoDecimals((it.price - base) / 2),
                     twoDecimals(base),
                     twoDecimals((it.purchase - pbase) / 2),
                     twoDecimals(it.purchase - pbase),
                     twoDecimals((it.purchase - pbase) / 2),
                     twoDecimals(pbase)};
            f.gstIncluded = true;
        }
        // Zero leaves expiryDate unset instead of making the product expire today.
        if (it.expiresInDays)
            f.expiryDate = utcDatePlusDays(now, it.expiresInDays);
        out.push_back(std::move(f));
    }
    return out;
}

// A few orders from the shop's online storefront, so the inbox has something
// to show: two waiting for the shop, one accepted and one rejected, over the
// last days. Names, addresses and numbers are made up.
void addDemoOnlineOrders(Database &db, const std::string &shopId, std::int64_t now)
{
    struct Line
    {
        // Counts within the list that newest() returns, not within the table in demoProducts, so
        // adding products can change what a sample orders.
        int product; // position among the products, newest first
        std::int64_t quantity;
    };
    struct Sample
    {
        const char *name;
        // Ten-digit numbers such as 9845012345 do not fit in 32 bits. It goes into the address
        // JSON as a number, while the parties below keep theirs as text.
        std::int64_t phone;
        const char *street;
        const char *landmark;
        std::int64_t hoursAgo;
        const char *status;
        std::vector<Line> lines;
    };
    // clang-format off
    const Sample samples[] = {
        {"Ananya Rao", 9845012345, "44 3rd Cross, Indiranagar", "Near the water tank", 1,
         onlinestatus::kPending, {{3, 2}, {10, 1}}},
        {"Farhan Sheikh", 9900112233, "Flat 12B, Lakeview Apartments, HSR Layout", "", 5,
         onlinestatus::kPending, {{8, 1}}},
        {"Meera Iyer", 9886076543, "7 Temple Street, Malleshwaram", "Opposite the park", 26,
         onlinestatus::kConfirmed, {{18, 3}, {16, 1}, {7, 2}}},
        {"Rohit Verma", 9741234567, "221 Outer Ring Road, Marathahalli", "", 50,
         onlinestatus::kRejected, {{0, 1}}},
    };
    // clang-format on
    db.transaction([&](Connection &c) {
        // Read on the same connection as the inserts, inside the transaction, so the products must
        // be stored before this function is called.
        const auto products = ProductRepository(c).newest(shopId, 20).items;
        OnlineOrderRepository orders(c);
        // Oldest first: the orders are stored in the order they came in.
        for (auto it = std::rbegin(samples); it != std::rend(samples); ++it) {
            const Sample &sample = *it;
            OnlineOrder order;
            // Times are in milliseconds. The sample of 26 hours ago lies 26 * 3600 * 1000 =
            // 93600000 before now.
            order.createdAt = now - sample.hoursAgo * 3600 * 1000;
            // Made from the order's own time, not from now, so that the time held in the start of
            // the id agrees with createdAt.
            order.id = newObjectId(order.createdAt);
            order.shopId = shopId;
            // An id dated one day (86400000 ms) before the order, so the customer seems to have
            // existed already. No customer record is created for it here.
            order.consumer = newObjectId(order.createdAt - 86400000);
            nlohmann::ordered_json address{{"name", sample.name},
                                           {"phoneNumber", sample.phone},
                                           {"streetAddress", sample.street},
                                           {"city", "Bengaluru"},
                                           {"state", "Karnataka"},
                                           {"pinCode", "560001"}};
            // The key is left out altogether when there is no landmark, rather than stored as an
            // empty text.
            if (*sample.landmark)
                address["landmark"] = sample.landmark;
            order.address = address.dump();
            for (const Line &line : sample.lines) {
                // With fewer products than expected, the line is dropped and the rest of the order
                // is kept.
                if (static_cast<std::size_t>(line.product) >= products.size())
                    continue;
                const Product &p = products[static_cast<std::size_t>(line.product)];
                OnlineOrderItem item;
                item.id = newObjectId(order.createdAt);
                item.productId = p.id;
                // Name and price are copied into the item beside the product's id, so the order
                // holds its own record of what was ordered and at what price.
                item.productName = p.fields.name;
                item.productPrice = p.fields.sellingPrice;
                item.quantity = line.quantity;
                // The sample's status is set on each item; nothing is set on the order itself
                // here.
                item.status = sample.status;
                order.items.push_back(std::move(item));
            }
            // If every line was dropped, the order is not stored, since it would show nothing to
            // accept or reject.
            if (!order.items.empty())
                orders.insert(order);
        }
    });
}

void addDemoParties(Database &db, const Settings &settings, const std::string &shopId)
{
    struct Sample
    {
        const char *name;
        const char *phone;
        const char *address; // "" for none
        PartyType type;
    };
    static const Sample samples[] = {
        {"Meena Iyer", "9845012345", "4th Cross, Jayanagar", PartyType::Customer},
        {"Rahul Deshpande", "9900123456", "", PartyType::Customer},
        {"Farida Khan", "9886654321", "Frazer Town", PartyType::Customer},
        {"Shree Balaji Traders", "8026781234", "APMC Yard, Yeshwanthpur", PartyType::Supplier},
        {"Kaveri Dairy Distributors", "9740098765", "", PartyType::Supplier},
    };
    // Parties go through the service, one call each, and not through a repository in one
    // transaction as the orders do. A failure part way therefore ends the loop after the earlier
    // calls.
    PartyService parties(db, settings);
    for (const Sample &sample : samples) {
        PartyFields fields;
        fields.name = sample.name;
        fields.phoneNumber = sample.phone;
        if (*sample.address)
            fields.address = sample.address;
        fields.type = sample.type;
        parties.create(shopId, fields);
    }
}

} // namespace

// Can be run again: the first run creates and fills the shop, later runs only find a working
// password and print it. Stock, parties and orders are added in the creating run alone, so
// repeated runs do not duplicate them.
int seedDemo(const Settings &settings)
{
    auto db = openDatabase(settings);
    SecretHasher hasher(settings.hashCost, {});
    std::filesystem::path file = std::filesystem::path(settings.dataDir) / kDemoPasswordFile;
    auto existing = db->read([](Connection &c) { return ShopRepository(c).byEmail(kDemoEmail); });
    std::string password;
    if (existing) {
        // A missing file needs no check of its own: the stream fails, getline reads nothing and
        // the password stays empty, which the next condition handles.
        std::ifstream in(file);
        std::getline(in, password);
        // The empty test comes first and spares the deliberately slow hash check. The stored hash
        // decides whether the file is still right, because the password may have been changed by
        // other means.
        if (password.empty() || !hasher.verify(password, existing->passwordHash)) {
            // The file was lost or the password changed: give the demo shop a fresh one.
            password = newPassword();
            AccountService(*db, hasher, settings).setPassword(kDemoEmail, password);
            // Written after the change. If writing fails, the old file no longer matches the hash,
            // and the next run comes back to this branch and sets another password.
            writeOwnerOnly(file, password);
        }
    } else {
        password = newPassword();
        Shop shop;
        shop.email = kDemoEmail;
        shop.businessName = "Demo Kirana Store";
        shop.businessType = "Retail";
        shop.address = "12 MG Road, Bengaluru, Karnataka 560001";
        shop.phoneNumber = 9876543210;
        shop.gstin = "29ABCDE1234F1Z5";
        shop.taxFile = "regular";
        // Written before the shop exists, so a file that cannot be written stops the run with no
        // shop created. If createShop fails instead, the next run finds no shop and overwrites the
        // file with a new password.
        writeOwnerOnly(file, password);
        Shop created = AccountService(*db, hasher, settings).createShop(shop, password);
        // Needs the id from createShop, and must come before the orders, which pick their items
        // from these products.
        InventoryService(*db, settings).createMany(created.id, demoProducts(settings.now()));
        addDemoParties(*db, settings, created.id);
        addDemoOnlineOrders(*db, created.id, settings.now());
        const std::string intakeKey = OnlineOrderService(*db, settings).issueIntakeKey(created.id);
        // The key goes to standard error, so standard output has the same two lines in every
        // successful run and a script can read them. Later runs do not print a key.
        std::cerr << "created the demo shop\nits intake key for online orders: " << intakeKey
                  << std::endl;
    }
    std::cout << "email: " << kDemoEmail << "\npassword: " << password << std::endl;
    return 0;
}

} // namespace tavlo::cli
