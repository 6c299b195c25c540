// Storage on the run's backend: migrations, repositories sharing one
// transaction, the column tables, streamed reads.
#include "store/answercache.h"
#include "store/migrations.h"
#include "store/orderrepository.h"
#include "store/productrepository.h"
#include "store/shoprepository.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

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
    static ProductFields named(const std::string &name)
    {
        ProductFields f;
        f.name = name;
        return f;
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

// Statements are prepared once per connection and kept: a kept statement must
// never hold on to an old snapshot, a failure or an early stop must not spoil
// it, and the cache's limit must not change any answer.
TEST_F(Store, KeptStatementsSeeWhatOtherConnectionsWrote)
{
    server.addProducts(shop.id, {named("Tea"), named("Rusk")});
    Database::Lease reader = server.db().acquire();
    Database::Lease writer = server.db().acquire();
    const std::string names = "SELECT name FROM products WHERE shop_id = ? ORDER BY name";
    const auto firstName = [&] {
        return reader->query(names, {shop.id}).at(0).text(0);
    };
    const auto rename = [&](const std::string &from, const std::string &to) {
        writer->exec("UPDATE products SET name = ? WHERE shop_id = ? AND name = ?",
                     {to, shop.id, from});
    };

    EXPECT_EQ(firstName(), "Rusk");
    rename("Rusk", "Atta");
    EXPECT_EQ(firstName(), "Atta") << "a run to the end lets its snapshot go";

    reader->each(names, {shop.id}, [](const Row &) { return false; });
    rename("Atta", "Besan");
    EXPECT_EQ(firstName(), "Besan") << "so does a stream stopped after its first row";

    EXPECT_THROW(reader->each(names, {shop.id},
                              [](const Row &) -> bool { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    rename("Besan", "Chana");
    EXPECT_EQ(firstName(), "Chana") << "and a stream that failed";
}

// An SQLite connection keeps an answer (keptAnswer) only while the file is
// unchanged: a commit by the same connection, by another connection of the
// pool, or by another pool on the file (as another process writes) is in
// the very next answer. The answer is made, and the file's version read, in
// the read of a statement left open around them, as a login check is.
TEST_F(Store, KeptAnswersEndWithEveryCommitToTheFile)
{
    if (testRun().backend != Backend::Sqlite)
        GTEST_SKIP() << "answers are kept on SQLite only";
    server.addProducts(shop.id, {named("Ajwain"), named("Besan")});
    Database::Lease reader = server.db().acquire();
    int made = 0;
    std::function<void()> duringRead;
    const auto answer = [&] {
        std::string text;
        reader->lookupInPlace("SELECT id FROM shops WHERE id = ?", {shop.id}, [&](const Cells &) {
            if (duringRead)
                std::exchange(duringRead, nullptr)();
            text = keptAnswer(*reader, "names", [&] {
                ++made;
                std::string names;
                for (const Row &r : reader->query(
                         "SELECT name FROM products WHERE shop_id = ? ORDER BY name", {shop.id}))
                    names += r.text(0) + ";";
                return names;
            });
            return false;
        });
        return text;
    };
    const auto rename = [&](Connection &c, const std::string &from, const std::string &to) {
        c.exec("UPDATE products SET name = ? WHERE shop_id = ? AND name = ?", {to, shop.id, from});
    };

    EXPECT_EQ(answer(), "Ajwain;Besan;");
    EXPECT_EQ(answer(), "Ajwain;Besan;");
    EXPECT_EQ(made, 1) << "the unchanged file's answer is kept";

    rename(*reader, "Ajwain", "Amchur");
    EXPECT_EQ(answer(), "Amchur;Besan;") << "the connection's own commit";
    EXPECT_EQ(answer(), "Amchur;Besan;");
    EXPECT_EQ(made, 2);

    rename(*server.db().acquire(), "Besan", "Bhindi");
    EXPECT_EQ(answer(), "Amchur;Bhindi;") << "another connection's commit";

    auto second = server.openSecondDatabase();
    second->transaction([&](Connection &c) { rename(c, "Amchur", "Anardana"); });
    EXPECT_EQ(answer(), "Anardana;Bhindi;") << "another pool's commit";
    second->acquire()->exec("UPDATE products SET quantity = 3 WHERE shop_id = ?", {shop.id});
    const int before = made;
    EXPECT_EQ(answer(), "Anardana;Bhindi;");
    EXPECT_EQ(made, before + 1) << "any commit to the file ends what was kept";

    // A commit while the answer is being made is not in it (its read began
    // before), nor kept beyond it.
    duringRead = [&] {
        rename(*second->acquire(), "Bhindi", "Bajra");
    };
    EXPECT_EQ(answer(), "Anardana;Bhindi;");
    EXPECT_EQ(answer(), "Anardana;Bajra;");
}

TEST_F(Store, KeptStatementsStayUsableAfterFailuresAndEviction)
{
    Database::Lease c = server.db().acquire();
    Product p = product("aaaaaaaaaaaaaaaaaaaaaaaa", "Tea");
    ProductRepository(*c).insert(p);
    EXPECT_THROW(ProductRepository(*c).insert(p), ConstraintError) << "the same id twice";
    p.id = "bbbbbbbbbbbbbbbbbbbbbbbb";
    EXPECT_NO_THROW(ProductRepository(*c).insert(p)) << "the insert statement is still good";
    EXPECT_EQ(productCount(), 2);

    EXPECT_THROW(c->query("SELEC 1"), DatabaseError);
    EXPECT_THROW(c->query("SELEC 1"), DatabaseError)
        << "a statement that failed to prepare is not kept";

    // A failure inside a transaction: rolled back, the kept statements still work.
    EXPECT_THROW(server.db().transaction([&](Connection &t) {
        t.exec("UPDATE products SET name = ? WHERE shop_id = ?", {"Changed", shop.id});
        t.query("SELECT no_such_column FROM products");
    }),
                 DatabaseError);
    EXPECT_EQ(c->query("SELECT COUNT(*) FROM products WHERE name = ?", {"Changed"})[0].integer(0),
              0);

    // The same text with values of other kinds, and more statements than the
    // cache keeps: every answer stays right as statements come and go (on
    // both paths: PostgreSQL keeps only the look-ups' statements).
    for (bool kept : {false, true}) {
        const auto run = [&](const std::string &sql, const std::vector<Value> &params) {
            return kept ? c->lookup(sql, params) : c->query(sql, params);
        };
        EXPECT_EQ(run("SELECT ? || 'x'", {std::string("a")})[0].text(0), "ax");
        EXPECT_EQ(run("SELECT ? || 'x'", {std::int64_t{7}})[0].text(0), "7x");
        for (int round = 0; round < 2; ++round)
            for (std::int64_t k = 0; k < 140; ++k)
                ASSERT_EQ(run("SELECT ? + " + std::to_string(k), {std::int64_t{1}})[0].integer(0),
                          k + 1);
    }
}

namespace {

// A cell as text that tells its kind and every bit of its value apart.
std::string cellText(const Value &v)
{
    std::string out = std::to_string(v.index()) + ":";
    if (const auto *d = std::get_if<double>(&v)) {
        char bits[sizeof(double)];
        std::memcpy(bits, d, sizeof bits);
        return out + std::string(bits, sizeof bits);
    }
    if (const auto *b = std::get_if<Blob>(&v))
        return out + b->bytes;
    if (const auto *s = std::get_if<std::string>(&v))
        return out + *s;
    if (const auto *n = std::get_if<std::int64_t>(&v))
        return out + std::to_string(*n);
    if (const auto *f = std::get_if<bool>(&v))
        return out + (*f ? "true" : "false");
    return out;
}

} // namespace

// Kept statements may read their results in another form (PostgreSQL: binary
// when every column allows it), and reads in place read them where the
// engine holds them; the cells must be the same as a plain query's.
TEST_F(Store, LookUpsReadEveryKindOfCellAsQueriesDo)
{
    server.addProducts(shop.id, {named("चाय पत्ती \"250g\"")});
    const std::vector<Value> params = {std::int64_t{-9007199254740993},
                                       0.1,
                                       -0.0,
                                       1e308,
                                       std::string("चाय \\x00 'q'"),
                                       Blob{std::string("\0\xff\\x", 4)},
                                       true,
                                       std::monostate{}};
    const std::vector<std::string> statements = {
        "SELECT ?, ?, ?, ?, ?, ?, ?, ?, 12, 'text'",
        // Table columns of every kind (INTEGER, BIGINT, DOUBLE PRECISION, TEXT, nulls).
        "SELECT available, gst_included, created_at, selling_price, mrp, name, hsn "
        "FROM products WHERE shop_id = ?",
        // A count (BIGINT), a sum of doubles and one of BIGINTs (NUMERIC on PostgreSQL).
        "SELECT COUNT(*), SUM(selling_price), SUM(created_at) FROM products WHERE shop_id = ?",
    };
    Database::Lease c = server.db().acquire();
    for (const auto &sql : statements) {
        SCOPED_TRACE(sql);
        const std::vector<Value> bound =
            sql.find("shop_id") == std::string::npos ? params : std::vector<Value>{shop.id};
        const auto queried = c->query(sql, bound);
        ASSERT_EQ(queried.size(), 1u);
        for (int round = 0; round < 2; ++round) { // prepared, then kept
            const auto looked = c->lookup(sql, bound);
            ASSERT_EQ(looked.size(), 1u);
            ASSERT_EQ(looked[0].cells.size(), queried[0].cells.size());
            for (std::size_t i = 0; i < looked[0].cells.size(); ++i)
                EXPECT_EQ(cellText(looked[0].cells[i]), cellText(queried[0].cells[i]))
                    << "cell " << i;
        }
        // In place, on both paths: each cell, read the way its kind is read,
        // gives what the queried row gives (one past the last reads as null).
        const Row &want = queried[0];
        const auto sameCells = [&](const Cells &cells) {
            for (std::size_t i = 0; i <= want.cells.size(); ++i) {
                SCOPED_TRACE("cell " + std::to_string(i));
                const Value wanted = i < want.cells.size() ? want.cells[i] : Value();
                EXPECT_EQ(cellText(cells.value(i)), cellText(wanted));
                EXPECT_EQ(cells.isNull(i), want.isNull(i));
                if (std::holds_alternative<std::string>(wanted) || want.isNull(i)) {
                    EXPECT_EQ(std::string(cells.text(i)), want.text(i));
                }
                if (std::holds_alternative<std::int64_t>(wanted) ||
                    std::holds_alternative<bool>(wanted) || want.isNull(i)) {
                    EXPECT_EQ(cells.integer(i), want.integer(i));
                }
                if (std::holds_alternative<double>(wanted) ||
                    std::holds_alternative<std::int64_t>(wanted) || want.isNull(i)) {
                    EXPECT_EQ(cellText(Value(cells.real(i))), cellText(Value(want.real(i))));
                }
            }
            return true;
        };
        for (int round = 0; round < 2; ++round)
            c->lookupInPlace(sql, bound, sameCells);
        c->eachInPlace(sql, bound, sameCells);
    }
}

// The pool opens no more connections than its maximum however many threads
// ask at once, and a thread that already holds one never waits for another:
// with every connection held by a thread that then reads once more (as a
// service may inside a transaction), each read still runs.
TEST(StorePool, StaysWithinItsMaximumAndNestedOrStreamedReadsNeverWait)
{
    TestServer server([](Settings &s) {
        s.threads = 8;
        s.databaseConnections = 3;
    });
    Database &db = server.db();
    const std::size_t max = testRun().backend == Backend::Postgres ? 3 : 8 + 2;
    const auto readOne = [&db] {
        return db.read([](Connection &c) { return c.query("SELECT 1")[0].integer(0); });
    };

    std::vector<std::thread> crowd;
    for (std::size_t t = 0; t < 3 * max; ++t)
        crowd.emplace_back([&] {
            for (int i = 0; i < 40; ++i)
                readOne();
        });
    for (auto &t : crowd)
        t.join();
    // Connections stay open once opened: the count now is the most there ever were.
    EXPECT_LE(db.openConnections(), max);

    std::mutex m;
    std::condition_variable cv;
    std::size_t holding = 0, done = 0;
    std::vector<std::thread> holders;
    for (std::size_t t = 0; t < max; ++t)
        holders.emplace_back([&] {
            const Database::Lease held = db.acquire();
            std::unique_lock lock(m);
            ++holding;
            cv.notify_all();
            cv.wait(lock, [&] { return holding == max; }); // every connection is out
            lock.unlock();
            const auto one = readOne();
            lock.lock();
            done += one;
            cv.notify_all();
        });
    {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return done == max; })) {
            ADD_FAILURE() << "reads made while holding a connection waited: " << done << " of "
                          << max << " ran";
            std::_Exit(1); // the holders never return
        }
    }
    for (auto &t : holders)
        t.join();
    EXPECT_LE(db.openConnections(), max) << "the connections opened beyond it are closed again";

    // A streamed read (an answer sent while its rows are read) never waits
    // for the maximum either: slow downloads cannot take every connection.
    std::vector<Database::Lease> all;
    all.reserve(max);
    for (std::size_t i = 0; i < max; ++i)
        all.push_back(db.acquire());
    bool streamed = false;
    std::thread downloader([&] {
        const auto one = db.stream([](Connection &c) { return c.query("SELECT 1")[0].integer(0); });
        std::lock_guard lock(m);
        streamed = one == 1;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return streamed; })) {
            ADD_FAILURE() << "a streamed read waited for the pool";
            std::_Exit(1);
        }
    }
    downloader.join();
    all.clear();
    EXPECT_LE(db.openConnections(), max);
}

TEST_F(Store, AStreamMayRunItsOwnStatementAgainInside)
{
    if (testRun().backend != Backend::Sqlite)
        GTEST_SKIP() << "a PostgreSQL connection runs one statement at a time";
    server.addProducts(shop.id, {named("Tea"), named("Rusk")});
    server.db().read([&](Connection &c) {
        const std::string names = "SELECT name FROM products WHERE shop_id = ? ORDER BY name";
        std::vector<std::string> seen;
        c.each(names, {shop.id}, [&](const Row &outer) {
            seen.push_back(outer.text(0) + ":" + std::to_string(c.query(names, {shop.id}).size()));
            return true;
        });
        EXPECT_EQ(seen, (std::vector<std::string>{"Rusk:2", "Tea:2"}));
    });
}

TEST_F(Store, PaymentsStoredWithoutIdsGetOneEachOnce)
{
    // Orders as they were stored before payments carried ids, more than one
    // batch of them; one payment already with an id.
    constexpr int kOrders = 1203;
    server.db().transaction([&](Connection &c) {
        OrderRepository orders(c);
        for (int i = 0; i < kOrders; ++i) {
            OrderForm form;
            form.kind = OrderKind::Purchase;
            form.numberText = std::to_string(i + 1);
            form.number = i + 1;
            form.payments = nlohmann::ordered_json::parse(
                i == 0
                    ? R"([{"mode": "Cash", "amount": 5}, {"mode": "UPI", "amount": 5, "_id": "kept"}])"
                    : R"([{"mode": "Cash", "amount": 5}, {"mode": "Cash", "amount": 5}])");
            orders.insert(makeOrder(form, "order" + std::to_string(i), shop.id, server.now(),
                                    server.now(), 0));
        }
    });
    const auto paymentsOf = [&] {
        std::vector<nlohmann::ordered_json> all;
        server.db().read([&](Connection &c) {
            c.each("SELECT record_json FROM orders ORDER BY seq", {}, [&](const Row &row) {
                all.push_back(nlohmann::ordered_json::parse(row.text(0))["modeOfPayment"]);
                return true;
            });
        });
        return all;
    };

    server.db().transaction([](Connection &c) { OrderRepository(c).addMissingPaymentIds(); });
    const auto first = paymentsOf();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kOrders));
    std::set<std::string> ids;
    for (const auto &payments : first)
        for (const auto &p : payments)
            ids.insert(p.at("_id").get<std::string>());
    EXPECT_EQ(ids.size(), 2u * kOrders) << "every payment its own id";
    EXPECT_EQ(first[0][1]["_id"], "kept");
    EXPECT_EQ(first[0][0]["mode"], "Cash");

    server.db().transaction([](Connection &c) { OrderRepository(c).addMissingPaymentIds(); });
    EXPECT_EQ(paymentsOf(), first) << "ids once given stay";
}
