/*
 * Runs a real ApiServer on its own thread over an emptied database and gives tests an HTTP client
 * to call it with. The TestServer constructor fills in settings, opens the database, binds the
 * port and starts the thread; the destructor undoes this in reverse. Shops and products are put in
 * straight through the database, while Api goes over the socket and turns each answer into a
 * Reply. The backend comes from testRun(), so it must be chosen before the first TestServer is
 * made.
 */
#include "support/testserver.h"

#include "core/crypto.h"
#include "services/inventoryservice.h"
#include "store/migrations.h"
#include "store/opendatabase.h"
#include "store/shoprepository.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace tavlo::test {

TestRun &testRun()
{
    // Built on the first call and shared by the whole process, so what main sets is what every
    // later caller sees.
    static TestRun run;
    return run;
}

namespace {

std::unique_ptr<Database> freshDatabase(const Settings &settings)
{
    if (testRun().backend == Backend::Postgres) {
        // The pool the server would open (see openDatabase).
        auto db = openPostgres(testRun().postgresUrl,
                               static_cast<std::size_t>(settings.postgresConnections()));
        // The tables must exist before they can be emptied, so migrating comes first.
        migrate(*db);
        // All servers of a PostgreSQL run share one database, so a second TestServer made while
        // another is alive empties the first one's tables. CASCADE also empties tables that refer
        // to these by foreign key; a new table without such a reference has to be added to the
        // list.
        db->acquire()->script("TRUNCATE online_order_items, online_orders, intake_keys, "
                              "saved_answers, pending_bills, kot_lines, kots, deleted_products, "
                              "order_counters, orders, ledger_entries, parties, expenses, images, "
                              "product_grams, products, tokens, "
                              "shops CASCADE");
        return db;
    }
    return openDatabase(settings);
}

} // namespace

TestServer::TestServer(const std::function<void(Settings &)> &adjust)
    : m_clock(std::make_shared<std::atomic<std::int64_t>>(kStartMs))
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavlopos-test.XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_tempDir = tmpl;
    m_settings.listen = "127.0.0.1";
    // Port 0 lets the system pick a free one; bind() returns the number that clients must use.
    m_settings.port = 0;
    m_settings.dataDir = m_tempDir + "/data";
    m_settings.threads = 8;
    m_settings.hashCost = HashCost::minimum();
    m_settings.maxFailures = 3;
    m_settings.failureWindowMs = 60'000;
    m_settings.lockoutMs = 60'000;
    m_settings.maxImageBytes = 4096;
    m_settings.tokenTtlMs = 3600'000;
    // The lambda holds its own share of the clock, so copies of the settings can still read it
    // whatever happens to this object.
    m_settings.clock = [c = m_clock] {
        return c->load();
    };
    // Runs after the defaults and before anything uses them, so a test can override any of them,
    // as the pool test does with databaseConnections = 3.
    if (adjust)
        adjust(m_settings);
    m_db = freshDatabase(m_settings);
    m_server = std::make_unique<ApiServer>(m_settings, *m_db);
    m_port = m_server->bind();
    m_thread = std::thread([this] { m_server->run(); });
    // Waits for the server thread at most 2000 times 1 ms, about two seconds, then returns either
    // way.
    for (int i = 0; i < 2000 && !m_server->isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    // run() must have returned before the server is destroyed, and the server refers to the
    // database, so the database goes after it and the directory last.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_db.reset();
    // With an error code remove_all reports failure instead of throwing, which would end the
    // process from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_tempDir, ec);
}

// A separate pool on the same data. It bypasses freshDatabase, which would empty the tables on
// PostgreSQL.
std::unique_ptr<Database> TestServer::openSecondDatabase() const
{
    if (testRun().backend == Backend::Postgres)
        return openPostgres(testRun().postgresUrl, 2);
    return openDatabase(m_settings);
}

Shop TestServer::addShop(const std::string &email, const std::string &password,
                         const std::string &name)
{
    Shop shop;
    shop.email = email;
    shop.passwordHash = hashSecret(password, m_settings.hashCost);
    shop.businessName = name;
    shop.phoneNumber = 9876543210;
    shop.createdAt = shop.updatedAt = now();
    shop.id = newObjectId(shop.createdAt);
    m_db->transaction([&](Connection &c) { ShopRepository(c).insert(shop); });
    return shop;
}

void TestServer::addProducts(const std::string &shopId, const std::vector<ProductFields> &all)
{
    InventoryService(*m_db, m_settings).createMany(shopId, all);
}

Api::Api(int port, const char *from) : m_client("127.0.0.1", port)
{
    // Sends from the given local address instead of the one the system would choose.
    if (from)
        m_client.set_interface(from);
    m_client.set_keep_alive(true);
    m_client.set_tcp_nodelay(true);
}

httplib::Headers Api::headers() const
{
    // Built anew for each request, so changing token or saveKey takes effect on the next call; an
    // empty one sends no header.
    httplib::Headers h;
    if (!token.empty())
        h.emplace("Cookie", "token=" + token);
    if (!saveKey.empty())
        h.emplace("Idempotency-Key", saveKey);
    return h;
}

Reply Api::reply(const httplib::Result &r)
{
    Reply out;
    // Without any HTTP answer the test is marked failed but goes on, with a default Reply.
    if (!r) {
        ADD_FAILURE() << "request failed: " << httplib::to_string(r.error());
        return out;
    }
    out.status = r->status;
    out.raw = r->body;
    out.headers = r->headers;
    // With exceptions off, a body that is not JSON gives a discarded value here; its bytes are
    // still in raw.
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    return out;
}

Reply Api::get(const std::string &path)
{
    return reply(m_client.Get(("/api/v1" + path).c_str(), headers()));
}

Reply Api::post(const std::string &path, const nlohmann::json &body)
{
    return postRaw(path, body.dump());
}

// Sends the body untouched, so a test can post malformed JSON or another content type.
Reply Api::postRaw(const std::string &path, const std::string &body, const std::string &type)
{
    return reply(m_client.Post(("/api/v1" + path).c_str(), headers(), body, type.c_str()));
}

Reply Api::put(const std::string &path, const nlohmann::json &body)
{
    return putRaw(path, body.dump());
}

Reply Api::putRaw(const std::string &path, const std::string &body)
{
    return reply(m_client.Put(("/api/v1" + path).c_str(), headers(), body, "application/json"));
}

Reply Api::del(const std::string &path)
{
    return reply(m_client.Delete(("/api/v1" + path).c_str(), headers()));
}

Reply Api::upload(const httplib::MultipartFormDataItems &items)
{
    return reply(m_client.Post("/api/v1/inventory/image", headers(), items));
}

Reply Api::login(const std::string &email, const std::string &password)
{
    Reply r = post("/login", {{"email", email}, {"password", password}});
    // A refused login leaves an earlier token in place.
    if (r.status == 200 && r.body.contains("token"))
        token = r.body["token"].get<std::string>();
    return r;
}

std::string Api::createProduct(const nlohmann::json &form)
{
    Reply r = post("/inventory/new", form);
    EXPECT_EQ(r.status, 201) << r.raw;
    // EXPECT_EQ does not stop the test, so this returns an empty id rather than read a product
    // from an error answer.
    if (r.status != 201)
        return {};
    return r.body["inventory"]["_id"].get<std::string>();
}

nlohmann::json productForm(const std::string &name, const std::string &price,
                           const std::string &quantity)
{
    // Key order and value kinds as the app's product form writes them.
    return nlohmann::json{{"name", name},
                          {"sellingPrice", price},
                          {"quantity", quantity},
                          {"hsn", nullptr},
                          {"id", nullptr},
                          {"sellerName", nullptr},
                          {"available", true},
                          {"mrp", ""},
                          {"subProducts", nlohmann::json::array()}};
}

} // namespace tavlo::test
