// Sales saved per second by the reference server on loopback, at 1 and 16
// connections, beside a no-op endpoint of the same server in the same run
// (GET /version/latest/tavloPos: no database, no login), so that the sale's
// figure reads as a ratio to the HTTP stack's own cost. Each sale is the
// app's body (two lines, one payment) with its own Idempotency-Key and the
// next free invoice number: one transaction with the order, two stock rows,
// the number's counter and the kept answer.
//
//   tavlopos-sales-bench [--backend sqlite|postgres] [--requests 2000] [--seconds 10]
//
// PostgreSQL needs TAVLOPOS_BENCH_PG_URL (or TAVLOPOS_TEST_PG_URL): the
// benchmark creates a database of its own there and drops it at the end.
#include "benchdatabase.h"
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
#include <functional>
#include <iostream>
#include <thread>

#include <unistd.h>

using namespace tavlo;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// What one load() call measured. Rate and latencies include the failed requests, so a row with
// errors must be read with care.
struct Figures
{
    // Requests that were sent and came back, whether with an answer or a failure.
    std::size_t count = 0;
    std::size_t errors = 0;
    double perSecond = 0;
    double p50 = 0, p99 = 0; // ms
};

/** `connections` clients each sending `request` until `total` were sent or time ran out. */
Figures load(int port, int connections, int total, int seconds,
             const std::function<int(httplib::Client &, int)> &request)
{
    // Hands out the request numbers 0 to total - 1 across the threads. Threads also draw a number
    // when they stop, so this is not the count of requests sent; the latencies give that.
    std::atomic<int> issued{0};
    std::atomic<std::size_t> errors{0};
    // Each thread appends to its own list, so no lock disturbs the timing. The lists are read
    // after the join.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t)
        threads.emplace_back([&, t] {
            // One client per thread with keep-alive reuses the connection, so the figures show
            // requests rather than TCP handshakes.
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            int n;
            // The deadline is tested before a request, not during it: one that has begun is
            // finished and counted, and the run may last a little longer than asked.
            while ((n = issued.fetch_add(1)) < total && Clock::now() < deadline) {
                const auto t0 = Clock::now();
                const int status = request(client, n);
                latencies[static_cast<std::size_t>(t)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                // A request without an answer returns status 0 and so counts as an error too.
                if (status < 200 || status > 299)
                    errors.fetch_add(1);
            }
        });
    for (auto &th : threads)
        th.join();
    // The time really used, including the start of the threads, not the limit that was asked for.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto &v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    Figures f;
    f.count = all.size();
    f.errors = errors.load();
    f.perSecond = static_cast<double>(all.size()) / elapsed;
    if (!all.empty()) {
        // Picks by index in the sorted list: of 2000 latencies p50 is number 1000 and p99 number
        // 1980, counted from 0. With a single one both are that one; with none they stay 0.
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

// Quantity varies while the amounts for one piece stay fixed, so a line costs 20 x quantity.
json saleLine(const std::string &productId, double quantity)
{
    return {{"price", 20},        {"quantity", quantity}, {"product", productId},
            {"saleCGST", "0.48"}, {"saleSGST", "0.48"},   {"baseSellingPrice", "19.05"},
            {"saleIGST", "0.95"}, {"discountAmt", "0"},   {"originalbaseSellingPrice", "19.05"}};
}

} // namespace

// Sets up storage, shop, products and server, then measures the no-op and the sale at each
// connection count. Returns 2 for a wrong command line, the storage's code if it failed, 1 for a
// failed login, otherwise 0; errors within a run show in the table alone.
int main(int argc, char **argv)
{
    std::string backend = "sqlite";
    int requests = 2000;
    int seconds = 10;
    // Reads names and values in pairs; an unknown name is passed over with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--backend")
            backend = v;
        else if (k == "--requests")
            requests = std::max(1, std::atoi(v.c_str()));
        else if (k == "--seconds")
            seconds = std::clamp(std::atoi(v.c_str()), 1, 600);
    }
    // With complete pairs and the program's name argc is odd, so an even one means a value is
    // absent.
    if (argc % 2 == 0 || (backend != "sqlite" && backend != "postgres")) {
        std::cerr << "usage: tavlopos-sales-bench [--backend sqlite|postgres] [--requests N]"
                     " [--seconds N]\n";
        return 2;
    }
    initCrypto();
    Settings settings;
    settings.port = 0;
    // A kept-alive connection holds a pool thread of the library while it lasts, so the pool must
    // be larger than the 16 clients or some would wait for a thread.
    settings.threads = 32;
    settings.maxConnectionsPerAddress = 64; // 16 clients from one address
    settings.hashCost = HashCost::minimum();
    const bench::BenchStorage storage =
        bench::prepareStorage(backend, "tavlopos_sales_bench_", settings);
    if (storage.failure)
        return storage.failure;

    {
        // The server and the database must be gone before the cleanup behind this block deletes
        // their files.
        auto db = openDatabase(settings);
        const Shop shop = bench::createBenchShop(*db, settings);
        std::vector<ProductFields> fields(2);
        fields[0].name = "Tea";
        fields[1].name = "Rice";
        for (auto &f : fields) {
            f.sellingPrice = 20;
            // A sale takes 1 of the first product and 2 of the second. Two rounds of 2000 sales
            // use up at most 8000, so the stock does not run out.
            f.quantity = 1e9;
        }
        InventoryService inventory(*db, settings);
        const std::string tea = inventory.create(shop.id, fields[0]).id;
        const std::string rice = inventory.create(shop.id, fields[1]).id;

        ApiServer server(settings, *db);
        // Bound here, before the serving thread starts, because the login and the clients need the
        // chosen port.
        const int port = server.bind();
        std::thread serving([&] { server.run(); });
        while (!server.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string token = bench::benchToken(port);
        if (token.empty()) {
            std::cerr << "login failed\n";
            return 1;
        }
        const std::string cookie = "token=" + token;

        // Shared by both rounds. load() counts from 0 again in each, so its number would repeat
        // invoice numbers; the sale ignores it and draws from here.
        std::atomic<int> nextNumber{0};
        const auto noop = [](httplib::Client &c, int) {
            auto res = c.Get("/api/v1/version/latest/tavloPos");
            return res ? res->status : 0;
        };
        const auto sale = [&](httplib::Client &c, int) {
            // The atomic increment gives each request its own number, starting at 1, also when 16
            // threads ask at once.
            const int number = ++nextNumber;
            // The payment matches the lines: 20 x 1 + 20 x 2 = 60.
            json body = {{"kotId", ""},
                         {"orderItems", json::array({saleLine(tea, 1), saleLine(rice, 2)})},
                         {"modeOfPayment", json::array({{{"mode", "Cash"}, {"amount", 60.0}}})},
                         {"party", nullptr},
                         {"invoiceNum", std::to_string(number)},
                         {"reciverName", ""},
                         {"businessName", ""},
                         {"businessAddress", ""},
                         {"gst", ""}};
            // The key is built from the invoice number, so no two requests of a run share one and
            // each is a new sale.
            httplib::Headers headers{{"Cookie", cookie},
                                     {"Idempotency-Key", "bench-" + std::to_string(number)}};
            auto res = c.Post("/api/v1/salesOrder/new", headers, body.dump(), "application/json");
            return res ? res->status : 0;
        };

        std::printf("backend %s, at most %d requests or %d s per figure\n", backend.c_str(),
                    requests, seconds);
        std::printf("%-12s %5s %10s %9s %9s %9s %7s\n", "endpoint", "conns", "per second", "p50 ms",
                    "p99 ms", "requests", "errors");
        for (int connections : {1, 16}) {
            // The no-op gets 20 times as many requests (2000 become 40,000), so that this much
            // quicker call still runs long enough to measure.
            const Figures base = load(port, connections, requests * 20, seconds, noop);
            const Figures sales = load(port, connections, requests, seconds, sale);
            for (const auto &[name, f] : {std::pair{"no-op", base}, std::pair{"sale", sales}})
                std::printf("%-12s %5d %10.0f %9.2f %9.2f %9zu %7zu\n", name, connections,
                            f.perSecond, f.p50, f.p99, f.count, f.errors);
            // 500 sales per second beside 10,000 no-ops print 5.0%, and a median of 2.0 ms beside
            // 0.2 ms prints x10.0.
            std::printf("%-12s %5d %9.1f%% of the no-op rate, p50 x%.1f\n", "ratio", connections,
                        100.0 * sales.perSecond / base.perSecond, sales.p50 / base.p50);
        }
        // Ends run() on the serving thread, which the join then waits for.
        server.stop();
        serving.join();
    }
    std::filesystem::remove_all(settings.dataDir);
    storage.drop();
    return 0;
}
