// Inventory endpoints of the reference server under concurrent load on
// loopback: first page, a later page, keyword searches and barcode look-ups
// over a shop with many products. Reports throughput and p50/p99 latency.
//
//   tavlopos-server-bench [--backend sqlite|postgres] [--products 100000]
//                         [--connections 16] [--requests 4000] [--seconds 20]
//
// PostgreSQL needs TAVLOPOS_BENCH_PG_URL (or TAVLOPOS_TEST_PG_URL): the
// benchmark creates a database of its own there and drops it at the end.
// Every run is bounded: at most --requests requests and --seconds seconds per
// scenario.
#include "benchproducts.h"
#include "core/crypto.h"
#include "http/apiserver.h"
#include "services/accountservice.h"
#include "services/inventoryservice.h"
#include "services/secrethasher.h"
#include "store/opendatabase.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include <unistd.h>

using namespace tavlo;
using namespace tavlo::bench;
using Clock = std::chrono::steady_clock;

namespace {

struct Options
{
    std::string backend = "sqlite";
    int products = 100000;
    int connections = 16;
    int requests = 4000; // per scenario
    int seconds = 20;
    std::string only; // run only the scenarios whose name holds this (and the no-op)
};

struct Result
{
    std::string name;
    std::size_t count = 0;
    std::size_t errors = 0;
    double seconds = 0;
    double p50 = 0, p99 = 0, max = 0; // ms
};

Result runScenario(const std::string &name, int port, const std::string &token, const Options &o,
                   const std::function<std::string(std::mt19937 &)> &path, unsigned seed)
{
    std::atomic<int> issued{0};
    std::atomic<std::size_t> errors{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(o.connections));
    auto deadline = Clock::now() + std::chrono::seconds(o.seconds);
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < o.connections; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            httplib::Headers headers{{"Cookie", "token=" + token}};
            std::mt19937 rng(seed * 104729u + static_cast<unsigned>(t) * 7919u + 1u);
            auto &mine = latencies[static_cast<std::size_t>(t)];
            while (issued.fetch_add(1) < o.requests && Clock::now() < deadline) {
                std::string p = path(rng);
                auto t0 = Clock::now();
                auto res = client.Get(p.c_str(), headers);
                auto t1 = Clock::now();
                if (!res || res->status != 200)
                    errors.fetch_add(1);
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto &th : threads)
        th.join();
    Result r;
    r.name = name;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto &v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    r.count = all.size();
    r.errors = errors.load();
    if (!all.empty()) {
        r.p50 = all[all.size() / 2];
        r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        r.max = all.back();
    }
    return r;
}

std::string withDatabase(const std::string &url, const std::string &name)
{
    auto scheme = url.find("://");
    auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    auto query = url.find('?');
    std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
    return base + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

} // namespace

const char *const kUsage =
    "usage: tavlopos-server-bench [--backend sqlite|postgres] [--products N] [--connections N]\n"
    "                             [--requests N] [--seconds N] [--only TEXT]\n"
    "--only runs the no-op and the scenarios whose name holds TEXT.\n"
    "PostgreSQL needs TAVLOPOS_BENCH_PG_URL (server/tests/pg-cluster.sh start prints one).\n";

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i += 2) {
        const std::string k = argv[i];
        if (k == "--help" || k == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "option " << k << " needs a value\n" << kUsage;
            return 2;
        }
        const std::string v = argv[i + 1];
        if (k == "--backend")
            o.backend = v;
        else if (k == "--only")
            o.only = v;
        else if (k == "--products" || k == "--connections" || k == "--requests" ||
                 k == "--seconds") {
            char *end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 1) {
                std::cerr << k << " needs a whole number of at least 1\n" << kUsage;
                return 2;
            }
            const int clamped = static_cast<int>(std::min(n, 1000000L));
            if (k == "--products")
                o.products = clamped;
            else if (k == "--connections")
                o.connections = std::min(clamped, 256);
            else if (k == "--requests")
                o.requests = clamped;
            else
                o.seconds = std::min(clamped, 600);
        } else {
            std::cerr << "unknown option " << k << "\n" << kUsage;
            return 2;
        }
    }
    if (o.backend != "sqlite" && o.backend != "postgres") {
        std::cerr << "--backend is sqlite or postgres\n" << kUsage;
        return 2;
    }
    initCrypto();
    Settings settings;
    settings.port = 0;
    settings.threads = std::max(32, o.connections + 4);
    settings.hashCost = HashCost::minimum();
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavlopos-bench.XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return 1;
    settings.dataDir = tmpl;

    std::string adminUrl, dbName;
    if (o.backend == "postgres") {
        const char *url = std::getenv("TAVLOPOS_BENCH_PG_URL");
        if (!url || !*url)
            url = std::getenv("TAVLOPOS_TEST_PG_URL");
        if (!url || !*url) {
            std::cerr
                << "set TAVLOPOS_BENCH_PG_URL (server/tests/pg-cluster.sh start prints one)\n";
            return 2;
        }
        adminUrl = url;
        dbName = "tavlopos_bench_" + std::to_string(getpid());
        openPostgres(adminUrl, 1)->acquire()->script("CREATE DATABASE " + dbName);
        settings.databaseUrl = withDatabase(adminUrl, dbName);
    } else if (o.backend != "sqlite") {
        std::cerr << "--backend is sqlite or postgres\n";
        return 2;
    }

    int rc = 0;
    {
        auto db = openDatabase(settings);
        SecretHasher hasher(settings.hashCost, {});
        Shop shop;
        shop.email = "bench@shop.example";
        shop = AccountService(*db, hasher, settings).createShop(shop, "bench-password");
        auto t0 = Clock::now();
        InventoryService(*db, settings).createMany(shop.id, makeProducts(o.products));
        if (db->dialect() == Dialect::Postgres)
            db->acquire()->script("VACUUM ANALYZE"); // what autovacuum does soon after a bulk load
        std::cerr << "inserted " << o.products << " products in "
                  << std::chrono::duration<double>(Clock::now() - t0).count() << " s\n";

        ApiServer server(settings, *db);
        int port = server.bind();
        std::thread serving([&] { server.run(); });
        while (!server.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        httplib::Client login("127.0.0.1", port);
        auto r = login.Post("/api/v1/login",
                            R"({"email":"bench@shop.example","password":"bench-password"})",
                            "application/json");
        std::string token =
            r ? nlohmann::json::parse(r->body, nullptr, false).value("token", "") : "";
        if (token.empty()) {
            std::cerr << "login failed\n";
            rc = 1;
        } else {
            // Ids of products spread over the list, for the look-up by id.
            std::vector<std::string> ids;
            for (int page = 1; page <= 5; ++page) {
                const int at = 1 + (page - 1) * std::max(1, o.products / 500);
                auto listed =
                    login.Get(("/api/v1/inventory/me?limit=100&page=" + std::to_string(at)).c_str(),
                              httplib::Headers{{"Cookie", "token=" + token}});
                auto body =
                    listed ? nlohmann::json::parse(listed->body, nullptr, false) : nlohmann::json();
                if (body.is_object() && body.contains("inventories"))
                    for (const auto &p : body["inventories"])
                        ids.push_back(p["_id"].get<std::string>());
            }
            if (ids.empty())
                ids.push_back("000000000000000000000000");
            const int pages = std::max(1, o.products / 20);
            const int laterPage = std::max(1, pages / 2);
            std::vector<std::pair<std::string, std::function<std::string(std::mt19937 &)>>>
                scenarios = {
                    // The HTTP stack's own cost: the same server and connections,
                    // a small answer from memory. Every other row is read beside it.
                    {"no-op (version, from memory)",
                     [](std::mt19937 &) {
                         return "/api/v1/version/latest/tavloPos";
                     }},
                    {"signed-in user (/me)",
                     [](std::mt19937 &) {
                         return "/api/v1/me";
                     }},
                    {"one product by id",
                     [&ids](std::mt19937 &rng) {
                         return "/api/v1/inventory/" + ids[rng() % ids.size()];
                     }},
                    {"first page (page 1, limit 20)",
                     [](std::mt19937 &) {
                         return "/api/v1/inventory/me?page=1&limit=20";
                     }},
                    {"later page " + std::to_string(laterPage) + ", repeated",
                     [laterPage](std::mt19937 &) {
                         return "/api/v1/inventory/me?page=" + std::to_string(laterPage) +
                                "&limit=20";
                     }},
                    // Random deep pages: mostly first visits, which count their way
                    // through the earlier products.
                    {"later pages, random (first visits)",
                     [pages](std::mt19937 &rng) {
                         int page =
                             pages / 4 + static_cast<int>(
                                             rng() % static_cast<unsigned>(std::max(1, pages / 2)));
                         return "/api/v1/inventory/me?page=" + std::to_string(page) + "&limit=20";
                     }},
                    {"keyword search, common words",
                     [](std::mt19937 &rng) {
                         return std::string("/api/v1/inventory/me?keyword=") + kItems[rng() % 50];
                     }},
                    {"keyword search, rare word",
                     [](std::mt19937 &) {
                         return "/api/v1/inventory/me?keyword=kesar";
                     }},
                    {"keyword, 1 character, common",
                     [](std::mt19937 &rng) {
                         const char *letters[] = {"a", "e", "s", "t", "m"};
                         return std::string("/api/v1/inventory/me?keyword=") + letters[rng() % 5];
                     }},
                    {"keyword, 2 characters, common",
                     [](std::mt19937 &rng) {
                         const char *pairs[] = {"ch", "ha", "sa", "ma", "ti"};
                         return std::string("/api/v1/inventory/me?keyword=") + pairs[rng() % 5];
                     }},
                    {"keyword, 1 character, rare",
                     [](std::mt19937 &) {
                         return "/api/v1/inventory/me?keyword=" +
                                httplib::detail::encode_query_param("क");
                     }},
                    {"keyword, 2 characters, rare",
                     [](std::mt19937 &) {
                         return "/api/v1/inventory/me?keyword=" +
                                httplib::detail::encode_query_param("के");
                     }},
                    {"barcode look-up",
                     [&o](std::mt19937 &rng) {
                         char code[16];
                         std::snprintf(code, sizeof code, "89%011d",
                                       static_cast<int>(rng() % static_cast<unsigned>(o.products)));
                         return std::string("/api/v1/inventory/barcode/") + code;
                     }},
                };
            std::printf(
                "backend %s, %d products, %d connections, up to %d requests or %d s per scenario\n",
                o.backend.c_str(), o.products, o.connections, o.requests, o.seconds);
            std::printf("| %-34s | %8s | %9s | %8s | %8s | %8s | %6s | %9s | %9s | %9s |\n",
                        "scenario", "requests", "req/s", "p50 ms", "p99 ms", "max ms", "errors",
                        "req/s %", "p50 ×", "p99 ×");
            std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(),
                        std::string(10, '-').c_str(), std::string(11, '-').c_str(),
                        std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                        std::string(10, '-').c_str(), std::string(8, '-').c_str(),
                        std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                        std::string(11, '-').c_str());
            std::optional<Result> noop; // the first scenario: what every row is compared with
            for (auto &[name, path] : scenarios) {
                if (noop && name.find(o.only) == std::string::npos)
                    continue;
                Options warm = o;
                warm.requests = std::min(200, o.requests);
                runScenario(name, port, token, warm, path,
                            1); // other random choices than the run itself
                Result res = runScenario(name, port, token, o, path, 2);
                if (!noop)
                    noop = res;
                const double rate = static_cast<double>(res.count) / res.seconds;
                const double noopRate = static_cast<double>(noop->count) / noop->seconds;
                std::printf("| %-34s | %8zu | %9.0f | %8.3f | %8.3f | %8.2f | %6zu | %8.0f%% | "
                            "%8.1f× | %8.1f× |\n",
                            res.name.c_str(), res.count, rate, res.p50, res.p99, res.max,
                            res.errors, 100 * rate / noopRate, res.p50 / noop->p50,
                            res.p99 / noop->p99);
                std::fflush(stdout);
                if (res.errors)
                    rc = 1;
            }
        }
        server.stop();
        serving.join();
    }
    if (!dbName.empty())
        openPostgres(adminUrl, 1)
            ->acquire()
            ->script("DROP DATABASE IF EXISTS " + dbName + " WITH (FORCE)");
    std::filesystem::remove_all(settings.dataDir);
    return rc;
}
