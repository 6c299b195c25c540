#pragma once

#include "core/settings.h"
#include "domain/shop.h"
#include "services/accountservice.h"
#include "services/secrethasher.h"
#include "store/opendatabase.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

namespace tavlo::bench {

/** The PostgreSQL URL `url` with its database replaced by `name`. */
inline std::string withDatabase(const std::string &url, const std::string &name)
{
    auto scheme = url.find("://");
    auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    auto query = url.find('?');
    std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
    return base + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

/** Where a server benchmark keeps its data, and the PostgreSQL database it made. */
struct BenchStorage
{
    std::string adminUrl;
    std::string dbName; ///< empty for SQLite
    /** 0 when ready; otherwise the exit code (the reason was printed). */
    int failure = 0;

    /** Drops the benchmark's own PostgreSQL database. */
    void drop() const
    {
        if (!dbName.empty())
            openPostgres(adminUrl, 1)
                ->acquire()
                ->script("DROP DATABASE IF EXISTS " + dbName + " WITH (FORCE)");
    }
};

/**
 * A new data directory in the temporary folder for `settings` and, for the
 * "postgres" backend, a database of its own named `prefix` + the process id,
 * made from TAVLOPOS_BENCH_PG_URL (or TAVLOPOS_TEST_PG_URL).
 */
inline BenchStorage prepareStorage(const std::string &backend, const std::string &prefix,
                                   Settings &settings)
{
    BenchStorage storage;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavlopos-bench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        storage.failure = 1;
        return storage;
    }
    settings.dataDir = tmpl;
    if (backend == "sqlite")
        return storage;
    if (backend != "postgres") {
        std::cerr << "--backend is sqlite or postgres\n";
        storage.failure = 2;
        return storage;
    }
    const char *url = std::getenv("TAVLOPOS_BENCH_PG_URL");
    if (!url || !*url)
        url = std::getenv("TAVLOPOS_TEST_PG_URL");
    if (!url || !*url) {
        std::cerr << "set TAVLOPOS_BENCH_PG_URL (server/tests/pg-cluster.sh start prints one)\n";
        storage.failure = 2;
        return storage;
    }
    storage.adminUrl = url;
    storage.dbName = prefix + std::to_string(getpid());
    openPostgres(storage.adminUrl, 1)->acquire()->script("CREATE DATABASE " + storage.dbName);
    settings.databaseUrl = withDatabase(storage.adminUrl, storage.dbName);
    return storage;
}

/** The benchmarks' shop signs in with these. */
inline const std::string kBenchEmail = "bench@shop.example";
inline const std::string kBenchPassword = "bench-password";

/** Creates the benchmarks' shop (bench@shop.example, "bench-password"). */
inline Shop createBenchShop(Database &db, const Settings &settings,
                            std::optional<std::string> businessName = std::nullopt)
{
    SecretHasher hasher(settings.hashCost, {});
    Shop shop;
    shop.email = kBenchEmail;
    shop.businessName = std::move(businessName);
    return AccountService(db, hasher, settings).createShop(shop, kBenchPassword);
}

/** Signs the benchmarks' shop in at the server on `port`; its login token, empty when that failed. */
inline std::string benchToken(int port)
{
    httplib::Client login("127.0.0.1", port);
    const auto r =
        login.Post("/api/v1/login",
                   nlohmann::json{{"email", kBenchEmail}, {"password", kBenchPassword}}.dump(),
                   "application/json");
    if (!r || r->status != 200)
        return {};
    return nlohmann::json::parse(r->body, nullptr, false).value("token", "");
}

} // namespace tavlo::bench
