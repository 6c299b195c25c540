// A reference server holding one made-up shop of many products, for the
// client benchmarks: SQLite in the given directory, served on a free loopback
// port until standard input closes.
//
//   tavlopos-bench-shop --products N --data DIR
//
// Prints "port P" on standard output once it answers. The shop signs in as
// bench@shop.example with the password "bench-password".
#include "benchdatabase.h"
#include "benchproducts.h"
#include "core/crypto.h"
#include "http/apiserver.h"
#include "services/accountservice.h"
#include "services/inventoryservice.h"
#include "services/secrethasher.h"
#include "store/opendatabase.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using namespace tavlo;

int main(int argc, char **argv)
{
    int products = 100000;
    std::string dataDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--products")
            products = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--data")
            dataDir = argv[i + 1];
    }
    if (dataDir.empty()) {
        std::cerr << "usage: tavlopos-bench-shop --products N --data DIR\n";
        return 2;
    }

    initCrypto();
    Settings settings;
    settings.port = 0;
    settings.threads = 8;
    settings.hashCost = HashCost::minimum();
    settings.dataDir = dataDir;
    auto db = openDatabase(settings);
    const Shop shop = bench::createBenchShop(*db, settings, "Bench Kirana");
    InventoryService(*db, settings).createMany(shop.id, bench::makeProducts(products));

    ApiServer server(settings, *db);
    const int port = server.bind();
    std::thread serving([&] { server.run(); });
    while (!server.isRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::cout << "port " << port << std::endl;

    // Serves until the benchmark closes our standard input (or goes away).
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    serving.join();
    return 0;
}
