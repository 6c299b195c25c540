// Storage on the run's backend: migrations, repositories sharing one
// transaction, the column tables, streamed reads.
#include "store/migrations.h"
#include "store/productrepository.h"
#include "store/shoprepository.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class Store : public ::testing::Test
{
protected:
    void SetUp() override { shop = server.addShop("owner@shop.example", "s3cret-pass"); }

    std::int64_t inventoryVersion()
    {
        return server.db().read([&](Connection &c) {
            return c.query("SELECT inventory_version FROM shops WHERE id = ?", {shop.id})[0]
                .integer(0);
        });
    }
    std::int64_t productCount()
    {
        return server.db().read([&](Connection &c) {
            return c.query("SELECT COUNT(*) FROM products WHERE shop_id = ?", {shop.id})[0].integer(
                0);
        });
    }
    Product product(const std::string &id, const std::string &name)
    {
        Product p;
        p.id = id;
        p.shopId = shop.id;
        p.fields.name = name;
        p.createdAt = p.updatedAt = server.now();
        return p;
    }

    TestServer server;
    Shop shop;
};

} // namespace

TEST_F(Store, MigrationsRunOnceAndAgainWithoutHarm)
{
    migrate(server.db());
    EXPECT_EQ(schemaVersion(server.db()), static_cast<int>(migrations().size()));
    EXPECT_EQ(server.db().read([](Connection &c) {
        return c.query("SELECT COUNT(*) FROM schema_version")[0].integer(0);
    }),
              static_cast<std::int64_t>(migrations().size()))
        << "each step recorded once";
}

TEST_F(Store, RepositoriesOnOneConnectionShareItsTransaction)
{
    // All or nothing: a failure after the product went in takes it out again,
    // with the version counted by the other repository.
    EXPECT_THROW(server.db().transaction([&](Connection &c) {
        ProductRepository(c).insert(product("0000000000000000000000a1", "Tea"));
        ShopRepository(c).bumpInventoryVersion(shop.id);
        throw std::runtime_error("the stock could not be lowered");
    }),
                 std::runtime_error);
    EXPECT_EQ(productCount(), 0);
    EXPECT_EQ(inventoryVersion(), 0);

    // A constraint failing halfway (the same id twice) undoes the first insert too.
    EXPECT_THROW(server.db().transaction([&](Connection &c) {
        ProductRepository products(c);
        products.insert(product("0000000000000000000000a2", "Tea"));
        products.insert(product("0000000000000000000000a2", "Coffee"));
    }),
                 ConstraintError);
    EXPECT_EQ(productCount(), 0);

    server.db().transaction([&](Connection &c) {
        ProductRepository(c).insert(product("0000000000000000000000a3", "Tea"));
        ShopRepository(c).bumpInventoryVersion(shop.id);
    });
    EXPECT_EQ(productCount(), 1);
    EXPECT_EQ(inventoryVersion(), 1);
}

TEST_F(Store, EveryProductColumnRoundTrips)
{
    Product full = product("0000000000000000000000b1", "चाय पत्ती 250g");
    ProductFields &f = full.fields;
    f.barCode = "8900000000017";
    f.sellingPrice = 118.5;
    f.purchasePrice = 59.25;
    f.quantity = 12.125;
    f.mrp = 120;
    f.hsn = "0902";
    for (std::size_t i = 0; i < f.gst.size(); ++i)
        f.gst[i] = std::to_string(i) + ".50";
    f.sellerName = "Wagh Traders";
    f.batchNumber = "B7";
    f.expiryDate = "2025-03-31";
    f.available = false;
    f.gstIncluded = false;
    f.unit = "pack";
    f.subProducts = R"([{"name":"Leaf","inventoryId":null,"quantity":2.0}])";
    full.imageUrl = "/api/v1/images/abcdefabcdefabcdefabcdef";
    full.version = 3;
    Product bare = product("0000000000000000000000b2", "Salt");

    server.db().transaction([&](Connection &c) {
        ProductRepository(c).insert(full);
        ProductRepository(c).insert(bare);
    });
    auto read = [&](const std::string &id) {
        return server.db().read(
            [&](Connection &c) { return ProductRepository(c).find(shop.id, id); });
    };
    auto gotFull = read(full.id), gotBare = read(bare.id);
    ASSERT_TRUE(gotFull && gotBare);
    // The JSON form shows every field, so comparing it compares them all.
    EXPECT_EQ(productJson(*gotFull), productJson(full));
    EXPECT_EQ(productJson(*gotBare), productJson(bare));
    EXPECT_FALSE(gotBare->fields.mrp.has_value());
    EXPECT_FALSE(gotBare->fields.gstIncluded.has_value());
}

TEST_F(Store, StreamedRowsArriveOneByOneAndMayStopEarly)
{
    std::vector<ProductFields> all(2500);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i].name = "Item " + std::to_string(i);
    server.addProducts(shop.id, all);

    server.db().read([&](Connection &c) {
        ProductRepository products(c);
        std::size_t seen = 0;
        std::string first;
        products.forEach(shop.id, [&](const Product &p) {
            if (seen++ == 0)
                first = p.fields.name;
            return true;
        });
        EXPECT_EQ(seen, all.size());
        EXPECT_EQ(first, "Item 2499") << "newest first";

        seen = 0;
        products.forEach(shop.id, [&](const Product &) { return ++seen < 10; });
        EXPECT_EQ(seen, 10u) << "stops when told";

        EXPECT_THROW(products.forEach(shop.id,
                                      [](const Product &) -> bool {
                                          throw std::runtime_error("the export failed");
                                      }),
                     std::runtime_error);
        // The connection is still usable after a stream stopped or failed.
        EXPECT_EQ(products.newest(shop.id, 1).items.at(0).fields.name, "Item 2499");
    });
}
