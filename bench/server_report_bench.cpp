// The sales report of a busy shop's year from the reference server on
// loopback: time and peak memory of GET /report?type=sale over 50,000 sales
// (100,000 lines), beside the raw read of the same records from the database
// in the same run (the same statement, no HTTP, nothing written out), so
// the report's figure reads as a ratio to the database's own cost.
//
//   tavlopos-report-bench [--backend sqlite|postgres] [--sales 50000] [--runs 3]
//
// PostgreSQL needs TAVLOPOS_BENCH_PG_URL (or TAVLOPOS_TEST_PG_URL): the
// benchmark creates a database of its own there and drops it at the end.
#include "benchdatabase.h"
#include "core/crypto.h"
#include "core/textnum.h"
#include "http/apiserver.h"
#include "services/accountservice.h"
#include "services/inventoryservice.h"
#include "services/secrethasher.h"
#include "store/opendatabase.h"
#include "store/orderrepository.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <unistd.h>

using namespace tavlo;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

/** A line of /proc/self/status in MB ("VmRSS", "VmHWM"). */
double statusMb(const std::string &key)
{
    // The kernel gives these values in kB. For "VmHWM:    20480 kB" atof starts just behind the
    // colon, skips the blanks, stops at the unit and gives 20480, so the result is 20.0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    // An unknown key or a system without this file gives 0 rather than an error.
    return 0;
}

/** Starts a new peak (VmHWM) at the present resident size. */
void resetPeak()
{
    // On Linux, writing 5 here sets the peak back to the present resident size. Without it a later
    // run would still show the highest peak of an earlier one.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Uses the steady clock, so a change of the system time during a run does not distort a figure.
double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Price and quantity go as JSON numbers, taxes and base price as text. The price holds the tax:
// 19.05 + 0.95 = 20.00.
json saleLine(const std::string &productId, double quantity)
{
    return {{"price", 20},        {"quantity", quantity}, {"product", productId},
            {"saleCGST", "0.48"}, {"saleSGST", "0.48"},   {"baseSellingPrice", "19.05"},
            {"saleIGST", "0.95"}, {"discountAmt", "0"},   {"originalbaseSellingPrice", "19.05"}};
}

// The result of one measured pass, filled in the same way by the raw read and by the report so
// that the two can be compared.
struct Figure
{
    double seconds = 0;
    double peakMb = 0; // above the resident size before
    // For the raw read the record sizes plus one byte per record, for the report the body bytes
    // received.
    std::size_t bytes = 0;
};

} // namespace

// Returns 2 for a wrong command line, the storage's own code if that could not be prepared, 1 if
// the login or the first sale fails, and 0 otherwise. A failed report is printed but does not
// change the code.
int main(int argc, char **argv)
{
    std::string backend = "sqlite";
    int sales = 50000;
    int runs = 3;
    // Options come as name and value, so the loop steps by two and stops when no value is left. An
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--backend")
            backend = v;
        else if (k == "--sales")
            sales = std::max(1, std::atoi(v.c_str()));
        else if (k == "--runs")
            runs = std::clamp(std::atoi(v.c_str()), 1, 20);
    }
    // The program's name counts in argc, so complete pairs make it odd; an even count means an
    // option without a value.
    if (argc % 2 == 0 || (backend != "sqlite" && backend != "postgres")) {
        std::cerr << "usage: tavlopos-report-bench [--backend sqlite|postgres] [--sales N]"
                     " [--runs N]\n";
        return 2;
    }
    initCrypto();
    Settings settings;
    // Port 0 lets the system pick a free port, which bind() returns below.
    settings.port = 0;
    settings.threads = 4;
    // Hashing is needed for the setup and the login, not for the measured passes, so the lowest
    // cost shortens the start without touching the figures.
    settings.hashCost = HashCost::minimum();
    const bench::BenchStorage storage =
        bench::prepareStorage(backend, "tavlopos_report_bench_", settings);
    if (storage.failure)
        return storage.failure;

    {
        // The block makes the server, the services and the database end before the data directory
        // is removed and the storage dropped.
        auto db = openDatabase(settings);
        const Shop shop = bench::createBenchShop(*db, settings);
        std::vector<ProductFields> fields(2);
        fields[0].name = "Assam tea, loose leaf, 250 g";
        fields[1].name = "Basmati rice, aged, 1 kg";
        for (auto &f : fields) {
            f.sellingPrice = 20;
            f.quantity = 1e9;
        }
        InventoryService inventory(*db, settings);
        const std::string tea = inventory.create(shop.id, fields[0]).id;
        const std::string rice = inventory.create(shop.id, fields[1]).id;

        ApiServer server(settings, *db);
        // Binding comes before the thread that runs the server, so the port is known when the
        // client is made.
        const int port = server.bind();
        std::thread serving([&] { server.run(); });
        while (!server.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        httplib::Client client("127.0.0.1", port);
        const std::string token = bench::benchToken(port);
        if (token.empty()) {
            std::cerr << "login failed\n";
            return 1;
        }
        const httplib::Headers cookie{{"Cookie", "token=" + token}};

        // One sale saved as the app saves it; the year is made of its copies,
        // one every ten minutes, stored straight into the database.
        json body = {{"kotId", ""},
                     {"orderItems", json::array({saleLine(tea, 1), saleLine(rice, 2)})},
                     {"modeOfPayment", json::array({{{"mode", "Cash"}, {"amount", 30.0}},
                                                    {{"mode", "UPI"}, {"amount", 30.0}}})},
                     {"party", nullptr},
                     {"invoiceNum", "1"},
                     {"reciverName", "Asha Kulkarni"},
                     {"businessName", ""},
                     {"businessAddress", ""},
                     {"gst", ""}};
        // The lines cost 20 x 1 + 20 x 2 = 60, paid as 30 + 30. The answer's "salesOrder" becomes
        // the template for the copies.
        auto r = client.Post("/api/v1/salesOrder/new", cookie, body.dump(), "application/json");
        if (!r || r->status != 201) {
            std::cerr << "the first sale failed\n";
            return 1;
        }
        const auto t0 = Clock::now();
        constexpr std::int64_t kTenMinutes = 10 * 60 * 1000;
        const std::int64_t start = settings.now();
        // One transaction holds the whole year, which spares a commit per order.
        db->transaction([&](Connection &c) {
            OrderRepository orders(c);
            // Number 1 is the posted sale, so N sales need N - 1 copies, and with --sales 1 the
            // loop does nothing.
            for (int i = 2; i <= sales; ++i) {
                StoredOrder o;
                // The id is made from the same moment as createdAt. Copy 2 lies 20 minutes after
                // the start, copy 50,000 about 347 days after it.
                o.id = newObjectId(start + i * kTenMinutes);
                o.shopId = shop.id;
                o.kind = OrderKind::Sale;
                o.number = i;
                o.numberText = std::to_string(i);
                // 6000 paise are the 60 rupees of the posted sale; the total must agree with the
                // record copied below.
                o.totalPaise = 6000;
                o.createdAt = o.updatedAt = start + i * kTenMinutes;
                // The ordered type keeps the fields in the order of the answer, so a copy is
                // written out like the original. Parsing anew gives each copy its own record to
                // change.
                nlohmann::ordered_json record =
                    nlohmann::ordered_json::parse(r->body)["salesOrder"];
                record["_id"] = o.id;
                record["invoiceNum"] = o.numberText;
                for (auto &p : record["modeOfPayment"])
                    p["_id"] = newObjectId(o.createdAt);
                o.record = record.dump();
                orders.insert(o);
            }
        });
        std::printf("backend %s: %d sales (%d lines) stored in %.1f s\n", backend.c_str(), sales,
                    2 * sales, secondsSince(t0));

        // The last copy lies at start + sales x 10 minutes. One step more keeps it inside the
        // period whether or not the end counts as part of it.
        const std::int64_t until = start + (sales + 1) * kTenMinutes;
        // The baseline: reads the records and counts their bytes without keeping them, so the peak
        // shows the cost of reading.
        const auto raw = [&] {
            Figure f;
            resetPeak();
            const double before = statusMb("VmRSS");
            const auto t = Clock::now();
            db->read([&](Connection &c) {
                OrderRepository(c).forEachInPeriod(shop.id, OrderKind::Sale, start, until,
                                                   [&](const std::string &record) {
                                                       f.bytes += record.size() + 1;
                                                       return true;
                                                   });
            });
            f.seconds = secondsSince(t);
            // The peak is read after the work and the resident size before it: 60 MB before and a
            // peak of 85 MB give 25.
            f.peakMb = statusMb("VmHWM") - before;
            return f;
        };
        // Client and server share this process, so the peak covers both. The client counts the
        // chunks and drops them, which keeps the body out of the figure.
        const auto report = [&] {
            Figure f;
            resetPeak();
            const double before = statusMb("VmRSS");
            const auto t = Clock::now();
            // The whole year, asked as the app asks it (the end in the shop's time).
            constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
            // A day is added at both ends, since an offset from UTC is shorter than 24 hours and
            // so cannot push a sale out of the range.
            std::string end = isoTimeUtc(until + kDay);
            end.pop_back(); // no zone
            const std::string path =
                "/api/v1/report?type=sale&start_date=" + isoTimeUtc(start - kDay) +
                "&end_date=" + end;
            auto res = client.Get(path, cookie, [&](const char *, std::size_t size) {
                // Returning true tells the library to go on with the transfer.
                f.bytes += size;
                return true;
            });
            f.seconds = secondsSince(t);
            f.peakMb = statusMb("VmHWM") - before;
            if (!res || res->status != 200)
                std::cerr << "the report failed\n";
            return f;
        };

        std::printf("%-28s %9s %9s %14s\n", "", "seconds", "MB", "peak MB above");
        // Both passes run back to back in each round, so the ratio compares like conditions: 0.2 s
        // raw and 0.5 s for the report print x2.50.
        for (int run = 1; run <= runs; ++run) {
            const Figure base = raw();
            const Figure rep = report();
            std::printf("run %d %-22s %9.3f %9.1f %14.1f\n", run, "raw read (baseline)",
                        base.seconds, static_cast<double>(base.bytes) / 1e6, base.peakMb);
            std::printf("run %d %-22s %9.3f %9.1f %14.1f   x%.2f of the raw read\n", run,
                        "GET /report?type=sale", rep.seconds, static_cast<double>(rep.bytes) / 1e6,
                        rep.peakMb, rep.seconds / base.seconds);
        }
        std::printf("resident size at the end: %.1f MB\n", statusMb("VmRSS"));
        // stop() makes run() return, so the join can end. The thread must be joined before its
        // object goes, or the program is terminated.
        server.stop();
        serving.join();
    }
    std::filesystem::remove_all(settings.dataDir);
    storage.drop();
    return 0;
}
