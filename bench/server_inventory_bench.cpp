// Inventory endpoints of the reference server under concurrent load on
// loopback: first page, a later page, keyword searches and barcode look-ups
// over a shop with many products. Reports throughput and p50/p99 latency.
//
//   tavlopos-server-bench [--backend sqlite|postgres] [--products 100000]
//                         [--connections 16] [--requests 100000] [--seconds 10]
//                         [--rounds 5] [--only TEXT] [--answer-cache on|off]
//                         [--kept-texts on|off]
//
// PostgreSQL needs TAVLOPOS_BENCH_PG_URL (or TAVLOPOS_TEST_PG_URL): the
// benchmark creates a database of its own there and drops it at the end.
// Every run is bounded: at most --requests requests and --seconds seconds per
// scenario.
#include "benchdatabase.h"
#include "benchproducts.h"
#include "core/crypto.h"
#include "http/apiserver.h"
#include "services/accountservice.h"
#include "services/inventoryservice.h"
#include "services/secrethasher.h"
#include "store/opendatabase.h"
#include "store/stockrepository.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include <unistd.h>

using namespace tavlo;
using namespace tavlo::bench;
using Clock = std::chrono::steady_clock;

namespace {

// main fills this once from the command line and then hands it by const reference to each scenario
// run, so fields left untouched keep the defaults given here. The numeric options are checked to
// be at least 1 and capped before they are stored.
struct Options
{
    std::string backend = "sqlite";
    int products = 100000;
    int connections = 16;
    int requests = 100000; // per scenario
    int seconds = 10;
    int rounds = 5;          // per scenario, each a slice of the no-op and one of the scenario
    int serveSeconds = 0;    // only serve, for another load generator
    std::string only;        // run only the scenarios whose name holds this (and the no-op)
    bool answerCache = true; // SQLite: lists kept per connection while the file is unchanged
    bool keptTexts = true;   // SQLite: products' JSON texts kept by the keyword index
};

// What one or more runs of a scenario measured.
struct Sample
{
    // Failed requests are in here too, so the size of this vector is the number of requests sent,
    // not the number that succeeded.
    std::vector<double> latencies; // ms, one a request
    std::size_t errors = 0;
    double seconds = 0; // wall clock

    // Pools the rounds of one scenario. The percentiles are later taken over all the pooled
    // latencies, not averaged from per-round percentiles, and the seconds add up to running time
    // only, leaving out the gaps in which the other slice ran.
    Sample &operator+=(const Sample &o)
    {
        latencies.insert(latencies.end(), o.latencies.begin(), o.latencies.end());
        errors += o.errors;
        seconds += o.seconds;
        return *this;
    }
};

struct Result
{
    // Counts failed requests as well, since it is the number of latencies; the rate derived from
    // it includes them too.
    std::size_t count = 0;
    std::size_t errors = 0;
    double rate = 0;                  // requests a second
    double p50 = 0, p99 = 0, max = 0; // ms
};

// Takes its sample by value because it has to sort the latencies; the callers move theirs in,
// which avoids copying a long vector. With no requests at all, every latency figure stays 0.
Result summary(Sample s)
{
    Result r;
    std::sort(s.latencies.begin(), s.latencies.end());
    r.count = s.latencies.size();
    r.errors = s.errors;
    r.rate = s.seconds > 0 ? static_cast<double>(r.count) / s.seconds : 0;
    if (!s.latencies.empty()) {
        // The upper middle value when the count is even: of 4 latencies it takes index 2, the
        // third smallest.
        r.p50 = s.latencies[r.count / 2];
        // With 200 requests this is index 198, the second slowest. With 100 or fewer it lands on
        // the last index, so p99 equals the maximum and says little about the tail.
        r.p99 = s.latencies[std::min(r.count - 1, r.count * 99 / 100)];
        r.max = s.latencies.back();
    }
    return r;
}

// Up to `requests` requests within `seconds`, from o.connections threads with
// a keep-alive connection each.
Sample runScenario(int port, const std::string &token, const Options &o, int requests,
                   double seconds, const std::function<std::string(std::mt19937 &)> &path,
                   unsigned seed)
{
    // Shared by all threads as a ticket counter: fetch_add returns the value before the addition,
    // so exactly the tickets 0 to requests - 1 lead to a request. Each thread that finds the
    // tickets used up still adds one, so the final value can be above the limit and is not a count
    // of requests.
    std::atomic<int> issued{0};
    std::atomic<std::size_t> errors{0};
    // One vector for each thread, so recording a latency needs no lock. The outer vector gets its
    // full size before the first thread starts; growing it later would invalidate the references
    // the threads hold.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(o.connections));
    auto start = Clock::now();
    // The cast is needed because the slice length is a fractional number of seconds, while the
    // deadline must be in the clock's own ticks.
    auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int t = 0; t < o.connections; ++t) {
        // Only t is captured by value, since the loop goes on changing it. The rest is captured by
        // reference, which holds because every thread is joined before this function returns.
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            httplib::Headers headers{{"Cookie", "token=" + token}};
            // The seed depends on the round and on the thread, so connections draw different
            // sequences while a repeated call with the same seed draws the same ones. Seed 2 and
            // thread 3 give 209458 + 23757 + 1 = 233216.
            std::mt19937 rng(seed * 104729u + static_cast<unsigned>(t) * 7919u + 1u);
            auto &mine = latencies[static_cast<std::size_t>(t)];
            // The deadline is tested only between requests. One already under way is allowed to
            // finish and is counted, so a slice can last a little longer than it was given.
            while (issued.fetch_add(1) < requests && Clock::now() < deadline) {
                // The path is built before the clock is read, so the random draws and string work
                // stay out of the latency, though they are part of the slice's wall time.
                std::string p = path(rng);
                auto t0 = Clock::now();
                auto res = client.Get(p.c_str(), headers);
                auto t1 = Clock::now();
                // A transport failure gives an empty result, which must be tested before the
                // status is read. Either kind of failure counts as one error, and its time is
                // still recorded below.
                if (!res || res->status != 200)
                    errors.fetch_add(1);
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto &th : threads)
        th.join();
    Sample s;
    // Read after the last join but before the vectors are merged: starting the threads and
    // connecting are part of the wall time, gathering the results is not.
    s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto &v : latencies)
        s.latencies.insert(s.latencies.end(), v.begin(), v.end());
    s.errors = errors.load();
    return s;
}

} // namespace

// Goes to standard output with exit code 0 when help is asked for, and to standard error with exit
// code 2 after a wrong option.
const char *const kUsage =
    "usage: tavlopos-server-bench [--backend sqlite|postgres] [--products N] [--connections N]\n"
    "                             [--requests N] [--seconds N] [--rounds N] [--only TEXT]\n"
    "                             [--serve N] [--answer-cache on|off] [--kept-texts on|off]\n"
    "Each scenario runs in --rounds rounds (5), each a slice of the no-op and then one of\n"
    "the scenario; every row is read against the no-op of its own rounds.\n"
    "--only runs the no-op and the scenarios whose name holds TEXT.\n"
    "--serve N seeds, signs in, prints the address and cookie and only serves for N s\n"
    "(for another load generator).\n"
    "--answer-cache off: SQLite connections keep no answers (every list is read anew).\n"
    "--kept-texts off: the keyword index keeps no products' texts (each written anew;\n"
    "PostgreSQL then searches in the database, as before the index served it).\n"
    "PostgreSQL needs TAVLOPOS_BENCH_PG_URL (server/tests/pg-cluster.sh start prints one).\n";

// Seeds a shop, starts the server in this same process, and either only serves or runs the
// scenarios. It returns 0 on success, 1 when sign-in or any timed request failed, 2 for wrong
// usage, or the storage's own failure code.
int main(int argc, char **argv)
{
    Options o;
    // Options come strictly in pairs of name and value, hence the step of two. Help is the
    // exception, so it is recognised before the check that a value follows.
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
        else if (k == "--answer-cache" || k == "--kept-texts") {
            if (v != "on" && v != "off") {
                std::cerr << k << " is on or off\n" << kUsage;
                return 2;
            }
            (k == "--answer-cache" ? o.answerCache : o.keptTexts) = v == "on";
        } else if (k == "--products" || k == "--connections" || k == "--requests" ||
                   k == "--seconds" || k == "--rounds" || k == "--serve") {
            char *end = nullptr;
            // The whole text must be a number: "12x" leaves end short of the terminator and is
            // refused, as are an empty value and 0. A number too large for long comes back as
            // LONG_MAX and is then cut by the clamp below.
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 1) {
                std::cerr << k << " needs a whole number of at least 1\n" << kUsage;
                return 2;
            }
            // Clamped while still a long, so the conversion to int cannot overflow. Some options
            // have a lower ceiling of their own on top: --seconds 5000 becomes 600.
            const int clamped = static_cast<int>(std::min(n, 1000000L));
            if (k == "--products")
                o.products = clamped;
            else if (k == "--connections")
                o.connections = std::min(clamped, 256);
            else if (k == "--requests")
                o.requests = clamped;
            else if (k == "--rounds")
                o.rounds = std::min(clamped, 100);
            else if (k == "--serve")
                o.serveSeconds = std::min(clamped, 3600);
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
    // Port 0 lets the system choose a free port; the one really in use is what bind() returns
    // further down.
    settings.port = 0;
    // Stays above the number of client connections, with a floor of 32: 16 connections give 32
    // threads, 100 give 104.
    settings.threads = std::max(32, o.connections + 4);
    // Every client connects from 127.0.0.1: room for all of them, and for a
    // scenario's connections still closing while the next one's open.
    settings.maxConnectionsPerAddress = 2 * o.connections + 8;
    // Signing in is only the way to a token here and no scenario times it, so the cheapest hashing
    // is enough.
    settings.hashCost = HashCost::minimum();
    // The two switches work by setting a size to 0; when they are on, the settings' own defaults
    // stay in force.
    if (!o.answerCache)
        settings.answerCacheEntries = 0;
    if (!o.keptTexts)
        settings.keptProductTextBytes = 0;
    const bench::BenchStorage storage =
        bench::prepareStorage(o.backend, "tavlopos_bench_", settings);
    // Doubles as the exit code: zero means the storage is ready, anything else ends the program
    // before a database is opened.
    if (storage.failure)
        return storage.failure;

    // Declared outside the block so that it outlives it. The block itself matters: the database
    // object and the server must be gone before the storage is dropped at the end, as PostgreSQL
    // refuses to drop a database that still has connections.
    int rc = 0;
    {
        auto db = openDatabase(settings);
        const Shop shop = bench::createBenchShop(*db, settings);
        auto t0 = Clock::now();
        InventoryService(*db, settings).createMany(shop.id, makeProducts(o.products));
        if (db->dialect() == Dialect::Postgres)
            db->acquire()->script("VACUUM ANALYZE"); // what autovacuum does soon after a bulk load
        // Progress and errors go to standard error, which leaves standard output to the result
        // table.
        std::cerr << "inserted " << o.products << " products in "
                  << std::chrono::duration<double>(Clock::now() - t0).count() << " s\n";

        // Declared after db, which it is given by reference, and therefore destroyed before it.
        ApiServer server(settings, *db);
        // Bound on this thread before the serving thread starts, so the port is known to
        // everything that follows.
        int port = server.bind();
        std::thread serving([&] { server.run(); });
        // Waits until the server reports that it is running; signing in straight after starting
        // the thread could come too early.
        while (!server.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        const std::string token = bench::benchToken(port);
        httplib::Client login("127.0.0.1", port);
        // A failed sign-in only sets rc and falls through to the shutdown below. Returning from
        // here would destroy a thread that is still joinable, which terminates the program.
        if (token.empty()) {
            std::cerr << "login failed\n";
            rc = 1;
        } else if (o.serveSeconds > 0) {
            // For another load generator (wrk): the address and the cookie,
            // then the server alone for the time asked.
            std::printf("serving http://127.0.0.1:%d for %d s; Cookie: token=%s\n", port,
                        o.serveSeconds, token.c_str());
            // Without the flush, a script reading this through a pipe might not see the port and
            // cookie until the serving time was over.
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(o.serveSeconds));
        } else {
            // Ids of products spread over the list, for the look-up by id.
            std::vector<std::string> ids;
            for (int page = 1; page <= 5; ++page) {
                // Spreads five pages of 100 evenly over the list. With 100,000 products the step
                // is 200, giving pages 1, 201, 401, 601 and 801 of 1000; below 1000 products the
                // step is 1 and the pages are simply 1 to 5.
                const int at = 1 + (page - 1) * std::max(1, o.products / 500);
                auto listed =
                    login.Get(("/api/v1/inventory/me?limit=100&page=" + std::to_string(at)).c_str(),
                              httplib::Headers{{"Cookie", "token=" + token}});
                // Parsing with exceptions off yields a discarded value for a malformed body. That,
                // like the null used when the request failed, is not an object, so the page is
                // skipped.
                auto body =
                    listed ? nlohmann::json::parse(listed->body, nullptr, false) : nlohmann::json();
                if (body.is_object() && body.contains("inventories"))
                    for (const auto &p : body["inventories"])
                        ids.push_back(p["_id"].get<std::string>());
            }
            // Keeps the list from being empty, because the look-up by id and the seller both take
            // a random number modulo its size.
            if (ids.empty())
                ids.push_back("000000000000000000000000");
            // Counted in pages of 20 to match the limit in the paths below: 100,000 products make
            // 5000 pages, and the later page is number 2500.
            const int pages = std::max(1, o.products / 20);
            const int laterPage = std::max(1, pages / 2);
            // One of the common words, each letter's case drawn anew.
            auto newLetterCase = [](std::mt19937 &rng) {
                // Each letter is then flipped with a chance of one half, so "Butter" may be asked
                // as "bUTteR". The casts to unsigned char are needed because the character
                // functions are undefined for negative values.
                std::string word = kItems[rng() % 50];
                for (char &ch : word)
                    if (rng() % 2)
                        ch = static_cast<char>(std::isupper(static_cast<unsigned char>(ch))
                                                   ? std::tolower(static_cast<unsigned char>(ch))
                                                   : std::toupper(static_cast<unsigned char>(ch)));
                return "/api/v1/inventory/me?keyword=" + word;
            };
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
                         // Draws from the middle half of the list: with 5000 pages, from 1250 to
                         // 3749.
                         int page =
                             pages / 4 + static_cast<int>(
                                             rng() % static_cast<unsigned>(std::max(1, pages / 2)));
                         return "/api/v1/inventory/me?page=" + std::to_string(page) + "&limit=20";
                     }},
                    {"keyword search, common words",
                     [](std::mt19937 &rng) {
                         return std::string("/api/v1/inventory/me?keyword=") + kItems[rng() % 50];
                     }},
                    // The same keyword again and again (as wrk asks it).
                    {"keyword search, common word, repeated (Butter)",
                     [](std::mt19937 &) {
                         return "/api/v1/inventory/me?keyword=Butter";
                     }},
                    // As above while the counter sells: three products every 100 ms
                    // (a very busy shop), each sale a commit to the database.
                    {"keyword search, common words, new letter case each time, a sale every 100 ms",
                     newLetterCase},
                    // The common words, each letter's case drawn anew: the same
                    // products, but nearly never a keyword asked before.
                    {"keyword search, common words, new letter case each time", newLetterCase},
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
                         // The letter is outside ASCII, so its UTF-8 bytes have to be
                         // percent-encoded before they can stand in a URL.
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
                         // Two fixed digits and eleven padded ones make 13 characters, which fit
                         // the buffer with the terminator. A draw of 42 gives 8900000000042.
                         std::snprintf(code, sizeof code, "89%011d",
                                       static_cast<int>(rng() % static_cast<unsigned>(o.products)));
                         return std::string("/api/v1/inventory/barcode/") + code;
                     }},
                };
            std::printf("backend %s, %d products, %d connections, up to %d requests or %d s per "
                        "scenario, in %d rounds\n",
                        o.backend.c_str(), o.products, o.connections, o.requests, o.seconds,
                        o.rounds);
            std::printf("| %-34s | %8s | %9s | %8s | %8s | %8s | %6s | %11s | %10s | %10s | %7s "
                        "| %6s | %6s |\n",
                        "scenario", "requests", "req/s", "p50 ms", "p99 ms", "max ms", "errors",
                        "no-op req/s", "no-op p50", "no-op p99", "req/s %", "p50 ×", "p99 ×");
            std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(),
                        std::string(10, '-').c_str(), std::string(11, '-').c_str(),
                        std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                        std::string(10, '-').c_str(), std::string(8, '-').c_str(),
                        std::string(13, '-').c_str(), std::string(12, '-').c_str(),
                        std::string(12, '-').c_str(), std::string(9, '-').c_str(),
                        std::string(8, '-').c_str(), std::string(8, '-').c_str());
            // Each scenario runs in rounds, each round a slice of the no-op
            // and then a slice of the scenario: both see the same machine,
            // however its load changes during the run.
            const auto &noopPath = scenarios.front().second;
            // The request limit is split over the rounds: 100,000 requests in 5 rounds allow
            // 20,000 for each slice, whichever of the two paths it runs.
            const int slice = std::max(1, o.requests / o.rounds);
            // Halved because each round holds two slices. With 10 seconds and 5 rounds each slice
            // gets 1 second, so the scenario itself is measured for 5 seconds and the no-op for
            // the other 5.
            const double sliceSeconds = static_cast<double>(o.seconds) / o.rounds / 2;
            // Lets the first entry, the no-op, past the --only filter whatever its name. The
            // filter is a plain substring test in which case matters.
            bool first = true;
            for (auto &[name, path] : scenarios) {
                if (!first && name.find(o.only) == std::string::npos)
                    continue;
                first = false;
                // A warm-up of at most 200 requests whose sample is thrown away, so its latencies
                // and errors reach neither the table nor the exit code.
                runScenario(port, token, o, std::min(200, o.requests), o.seconds, path,
                            1); // other random choices than the run itself
                Sample noopSample, sample;
                // The seller is switched on by the scenario's text, so rewording that name in the
                // list would silently measure it without any sales.
                const bool selling = name.find("a sale every") != std::string::npos;
                for (int round = 0; round < o.rounds; ++round) {
                    // Rounds use seeds from 2 upwards, since the warm-up has 1. A scenario draws
                    // the same sequences each time the benchmark is run with the same options.
                    const auto seed = static_cast<unsigned>(2 + round);
                    noopSample += runScenario(port, token, o, slice, sliceSeconds, noopPath, seed);
                    // New for every round, and used by the seller through a reference; the join at
                    // the end of the round keeps that reference valid.
                    std::atomic<bool> done{false};
                    std::thread seller;
                    if (selling)
                        seller = std::thread([&, seed] {
                            std::mt19937 rng(seed);
                            while (!done.load()) {
                                // Sums the changes by product: a product drawn twice ends at -2 in
                                // one entry, because a missing key starts at 0. Negative values
                                // take stock away.
                                std::map<std::string, double> sold;
                                for (int i = 0; i < 3; ++i)
                                    sold[ids[rng() % ids.size()]] -= 1;
                                // The three changes go into one transaction, so each pass of the
                                // loop is a single commit.
                                db->transaction([&](Connection &c) {
                                    StockRepository(c).move(shop.id, sold, settings.now());
                                });
                                // The pause comes after the commit, so sales are slightly more
                                // than 100 ms apart. The seller may also notice the end up to a
                                // pause late, which delays the next round but not the sample,
                                // whose time is already taken.
                                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                            }
                        });
                    sample += runScenario(port, token, o, slice, sliceSeconds, path, seed);
                    done = true;
                    // Only the selling scenario started a thread; for the others this one is empty
                    // and must not be joined.
                    if (seller.joinable())
                        seller.join();
                }
                const Result noop = summary(std::move(noopSample));
                const Result res = summary(std::move(sample));
                // The last three columns set the scenario against the no-op of the same rounds. A
                // rate of 5000 beside 20,000 prints 25%, and a p50 of 0.8 ms beside 0.2 ms prints
                // 4.0×.
                std::printf("| %-34s | %8zu | %9.0f | %8.3f | %8.3f | %8.2f | %6zu | %11.0f | "
                            "%10.3f | %10.3f | %6.0f%% | %5.1f× | %5.1f× |\n",
                            name.c_str(), res.count, res.rate, res.p50, res.p99, res.max,
                            res.errors, noop.rate, noop.p50, noop.p99, 100 * res.rate / noop.rate,
                            res.p50 / noop.p50, res.p99 / noop.p99);
                std::fflush(stdout);
                // One failed request in either slice makes the exit code 1, yet the remaining
                // scenarios still run and print their rows.
                if (res.errors || noop.errors)
                    rc = 1;
            }
        }
        // Reached from all three branches above. The server has to be stopped first, since the
        // join waits for its run() to return.
        server.stop();
        serving.join();
    }
    // Comes after the block has released the database, and before the data directory is deleted.
    storage.drop();
    std::filesystem::remove_all(settings.dataDir);
    return rc;
}
