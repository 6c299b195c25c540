#pragma once

#include "core/settings.h"
#include "domain/product.h"
#include "domain/shop.h"
#include "http/apiserver.h"
#include "store/database.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tavlo::test {

enum class Backend { Sqlite, Postgres };

/** The storage backend of this test run, and (PostgreSQL) the test database's URL. */
struct TestRun
{
    Backend backend = Backend::Sqlite;
    std::string postgresUrl;
};
TestRun &testRun();

/** A fixed start time: 2025-06-01T00:00:00Z. */
inline constexpr std::int64_t kStartMs = 1748736000000;

struct Reply
{
    int status = 0;
    nlohmann::json body;
    std::string raw;
    httplib::Headers headers;
    [[nodiscard]] std::string message() const
    {
        return body.is_object() && body.contains("message") && body["message"].is_string()
                   ? body["message"].get<std::string>()
                   : std::string();
    }
};

/**
 * A server on 127.0.0.1 (free port) with fresh storage of the run's backend,
 * a clock the test moves, the cheapest password hash, and small limits.
 */
class TestServer
{
public:
    explicit TestServer(const std::function<void(Settings &)> &adjust = {});
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] Database &db() { return *m_db; }
    [[nodiscard]] const Settings &settings() const { return m_settings; }
    [[nodiscard]] std::int64_t now() const { return m_clock->load(); }
    void advance(std::int64_t ms) { m_clock->fetch_add(ms); }
    /** Another pool on the same database, as a second server instance would open it. */
    std::unique_ptr<Database> openSecondDatabase() const;
    /** Creates a shop directly in the database. */
    Shop addShop(const std::string &email, const std::string &password,
                 const std::string &name = "Shop");
    /** Inserts products directly, one per millisecond from now on (newest last). */
    void addProducts(const std::string &shopId, const std::vector<ProductFields> &all);

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_clock;
    Settings m_settings;
    std::string m_tempDir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ApiServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

/** One terminal: sends the login token as the "token" cookie, as the app does. */
class Api
{
public:
    /** A terminal on 127.0.0.1, or on another loopback address given as from. */
    explicit Api(int port, const char *from = nullptr);
    Reply get(const std::string &path);
    Reply post(const std::string &path, const nlohmann::json &body);
    Reply postRaw(const std::string &path, const std::string &body,
                  const std::string &type = "application/json");
    Reply put(const std::string &path, const nlohmann::json &body);
    Reply putRaw(const std::string &path, const std::string &body);
    Reply del(const std::string &path);
    Reply upload(const httplib::MultipartFormDataItems &items);
    /** Logs in; on success keeps the token for later requests. */
    Reply login(const std::string &email, const std::string &password);
    /** Creates a product from a form body and returns its "_id". */
    std::string createProduct(const nlohmann::json &form);

    std::string token;
    /** Sent as the Idempotency-Key header of every request while not empty. */
    std::string saveKey;

private:
    httplib::Headers headers() const;
    static Reply reply(const httplib::Result &r);
    httplib::Client m_client;
};

/** A minimal product form as the app sends it (texts for numbers). */
nlohmann::json productForm(const std::string &name, const std::string &price = "100",
                           const std::string &quantity = "10");

} // namespace tavlo::test
