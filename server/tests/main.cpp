// Test entry: --backend=sqlite (default) or --backend=postgres. The
// PostgreSQL run works in a database of its own, created from
// TAVLOPOS_TEST_PG_URL and dropped at the end; without that variable it exits
// with 77 so that CTest reports it as skipped.
#include "core/crypto.h"
#include "store/database.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

using namespace tavlo;

namespace {

// The URL with its database name replaced.
std::string withDatabase(const std::string &url, const std::string &name)
{
    auto scheme = url.find("://");
    auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    auto query = url.find('?');
    std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
    std::string rest = query == std::string::npos ? "" : url.substr(query);
    return base + "/" + name + rest;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    initCrypto();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--backend=postgres")
            test::testRun().backend = test::Backend::Postgres;
        else if (a != "--backend=sqlite") {
            std::cerr << "unknown argument " << a << "\n";
            return 2;
        }
    }
    if (test::testRun().backend == test::Backend::Sqlite)
        return RUN_ALL_TESTS();

    const char *admin = std::getenv("TAVLOPOS_TEST_PG_URL");
    if (!admin || !*admin) {
        std::cout << "SKIPPED: TAVLOPOS_TEST_PG_URL is not set, so the PostgreSQL run is skipped "
                     "(start a cluster with server/tests/pg-cluster.sh start)."
                  << std::endl;
        return 77;
    }
    std::string name = "tavlopos_test_" + std::to_string(getpid()) + "_" + randomHex(4);
    auto adminDb = openPostgres(admin, 1);
    adminDb->acquire()->script("CREATE DATABASE " + name); // name is ours: digits and hex only
    test::testRun().postgresUrl = withDatabase(admin, name);
    int rc = RUN_ALL_TESTS();
    adminDb->acquire()->script("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    return rc;
}
