/*
 * Carries out the server's sub-commands: serving requests, creating a shop, replacing its intake
 * key or password, and reporting the schema version. Commands with options pull out the ones they
 * know through takeOption, which removes them from the command's own copy of args, so whatever is
 * left over is rejected as unknown. Options and passwords are checked before openDatabase, so
 * input that fails those checks ends the command with the database unopened. Failures leave as
 * exceptions; a command that returns gives 0.
 */
#include "cli/commands.h"

#include "cli/console.h"
#include "core/textnum.h"
#include "http/apiserver.h"
#include "services/accountservice.h"
#include "services/onlineorderservice.h"
#include "services/secrethasher.h"
#include "store/migrations.h"
#include "store/opendatabase.h"
#include "store/shoprepository.h"

#include <csignal>
#include <iostream>
#include <thread>

#include <pthread.h>

namespace tavlo::cli {
namespace {

std::string lowerCase(std::string s)
{
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

int serve(const Settings &settings)
{
    // Signals are taken by one thread with sigwait, which then stops the
    // server cleanly; every other thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the database and server are created, since a thread inherits the mask its
    // creator has at that moment. sigwait also needs the signals blocked, or their default action
    // would end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto db = openDatabase(settings);
    ApiServer server(settings, *db);
    int port = server.bind();
    // An IPv6 address has colons of its own, so it gets brackets to keep the port apart: "::1"
    // with port 8080 prints as [::1]:8080.
    std::string host = settings.listen.find(':') != std::string::npos ? "[" + settings.listen + "]"
                                                                      : settings.listen;
    // Printed after bind(), so the port is the one really bound, and flushed at once because run()
    // blocks next.
    std::cout << "listening on " << host << ':' << port << std::endl;
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    server.run();
    // run() may also end without a signal (socket failure): wake the waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // The waiter refers to signals and server on this stack frame, so it must end before they are
    // destroyed.
    waiter.join();
    return 0;
}

int addShop(const Settings &settings, std::vector<std::string> args)
{
    Shop shop;
    shop.email = lowerCase(takeOption(args, "--email"));
    // Turns an empty value into nullopt, so "--gstin=" counts the same as leaving the option out.
    auto optional = [&](const char *name) -> std::optional<std::string> {
        std::string v = takeOption(args, name);
        return v.empty() ? std::nullopt : std::optional(v);
    };
    shop.businessName = optional("--business-name");
    shop.businessType = optional("--business-type");
    shop.address = optional("--address");
    shop.gstin = optional("--gstin");
    shop.dlNum = optional("--dl-num");
    shop.taxFile = optional("--tax-file");
    if (auto phone = optional("--phone")) {
        auto n = parseWholeNumber(*phone);
        if (!n)
            throw std::invalid_argument("--phone takes digits only");
        shop.phoneNumber = *n;
    }
    // Checked after the last takeOption call, as an earlier check would reject valid options. It
    // also catches a repeated option, because takeOption removes one occurrence per call.
    if (!args.empty())
        throw std::invalid_argument("unknown option " + args.front());
    // Covers a missing --email too, since takeOption then returns an empty string.
    if (shop.email.find('@') == std::string::npos)
        throw std::invalid_argument("--email needs an e-mail address");
    std::string password = readPassword();
    // size() counts bytes, so a character outside ASCII counts more than once in UTF-8.
    if (password.size() < 8)
        throw std::invalid_argument("the password needs at least 8 characters");
    auto db = openDatabase(settings);
    SecretHasher hasher(settings.hashCost, {});
    Shop created = AccountService(*db, hasher, settings).createShop(shop, password);
    // Needs the id that createShop returned, so the shop has to be created first.
    const std::string intakeKey = OnlineOrderService(*db, settings).issueIntakeKey(created.id);
    std::cout << "created shop " << created.email << " (id " << created.id << ")\n"
              << "intake key: " << intakeKey
              << "\n(give it to the shop's online storefront; it is shown only now, and"
                 " \"intake-key\" makes a new one)"
              << std::endl;
    return 0;
}

// The key a shop's online storefront hands orders in with is stored only as
// a digest: a lost key is replaced by a new one, which ends the old one.
int intakeKey(const Settings &settings, std::vector<std::string> args)
{
    std::string email = lowerCase(takeOption(args, "--email"));
    if (!args.empty())
        throw std::invalid_argument("unknown option " + args.front());
    if (email.empty())
        throw std::invalid_argument("--email is required");
    auto db = openDatabase(settings);
    auto shop =
        db->read([&](Connection &c) { return ShopRepository(c).byEmail(normalizedEmail(email)); });
    // An unknown address stops here, before any key is issued.
    if (!shop)
        throw DomainError(Failure::NotFound, "no shop with the e-mail address " + email);
    std::cout << "intake key: " << OnlineOrderService(*db, settings).issueIntakeKey(shop->id)
              << "\n(the shop's earlier key no longer works)" << std::endl;
    return 0;
}

// A forgotten password is replaced from the command line of the machine that
// holds the data; the shop's devices then sign in again.
int setPassword(const Settings &settings, std::vector<std::string> args)
{
    std::string email = lowerCase(takeOption(args, "--email"));
    if (!args.empty())
        throw std::invalid_argument("unknown option " + args.front());
    if (email.empty())
        throw std::invalid_argument("--email is required");
    std::string password = readPassword();
    if (password.size() < 8)
        throw std::invalid_argument("the password needs at least 8 characters");
    auto db = openDatabase(settings);
    SecretHasher hasher(settings.hashCost, {});
    AccountService(*db, hasher, settings).setPassword(email, password);
    std::cout << "password changed for " << email << "; its devices sign in again" << std::endl;
    return 0;
}

int migrate(const Settings &settings)
{
    // No migration is called here directly; the version printed is the one found once openDatabase
    // has returned.
    auto db = openDatabase(settings);
    std::cout << "schema version " << schemaVersion(*db) << std::endl;
    return 0;
}

} // namespace tavlo::cli
