// tavlopos-server: the reference backend. Sub-commands: serve, add-shop,
// set-password, seed-demo, migrate.
#include "app.h"
#include "crypto.h"
#include "textnum.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// seedDemo() finds the demo shop by this address. With another value, a database that already
// holds the demo shop would get a second one.
constexpr const char *kDemoEmail = "demo@tavlopos.local";
constexpr const char *kDemoPasswordFile = "demo-password.txt";

void usage(std::ostream &out)
{
    out << "Usage:\n"
           "  tavlopos-server serve [options]       run the server; prints \"listening on "
           "ADDRESS:PORT\"\n"
           "  tavlopos-server add-shop --email E [--business-name N] [--business-type T] [--phone "
           "DIGITS]\n"
           "                  [--address A] [--gstin G] [--dl-num D] [--tax-file T] [options]\n"
           "                                        create a shop; the password is read from "
           "standard input\n"
           "  tavlopos-server set-password --email E [options]\n"
           "                                        replace a shop's password (read from standard "
           "input)\n"
           "  tavlopos-server seed-demo [options]   create the demo shop once and print its e-mail "
           "and password\n"
           "  tavlopos-server migrate [options]     bring the database schema up to date and "
           "exit\n\n"
           "Options (each also read from the environment variable in brackets):\n"
        << settingsHelp();
}

// Takes the first "--name value" or "--name=value" out of args and returns its value. What stays
// in args after all calls is what the commands report as unknown: a repeated option, or a name at
// the very end with no value after it. An absent option and "--name=" both give an empty string.
// With "--phone=5" the value starts at index 8, the 7 characters of the name plus the equals sign.
std::string takeOption(std::vector<std::string> &args, const std::string &name)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            std::string v = args[i + 1];
            // Removes the name and its value, the range from i up to but not including i + 2. The
            // value was copied before, since erasing shifts the later elements.
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return v;
        }
        if (args[i].rfind(name + "=", 0) == 0) {
            std::string v = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
            return v;
        }
    }
    return {};
}

// Reads one line from standard input, hiding what is typed when echo is false and the input is a
// terminal. Piped input skips the terminal calls. An empty line is returned as an empty string;
// end of input before any character throws.
std::string readLine(bool echo)
{
    termios old{};
    // tcgetattr() must succeed too: without the saved state there would be nothing to restore
    // after hiding the input.
    bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty && !echo) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (tty && !echo) {
        // The terminal state is restored before the result is examined, so the throw below does
        // not leave echo off. The newline stands in for the user's Enter, which was not shown.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::cerr << '\n';
    }
    if (!ok)
        throw std::runtime_error("no password on standard input");
    // Input with CRLF line ends leaves a carriage return after getline(); kept, it would become
    // part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// At a terminal the password is asked for twice, as typing errors cannot be seen. Piped input
// gives it once, on a single line, without prompts. The prompts go to standard error, which keeps
// standard output for the command's result.
std::string readPassword()
{
    if (!isatty(STDIN_FILENO))
        return readLine(false);
    std::cerr << "Password: " << std::flush;
    std::string first = readLine(false);
    std::cerr << "Repeat the password: " << std::flush;
    if (readLine(false) != first)
        throw std::runtime_error("the two passwords differ");
    return first;
}

void writeOwnerOnly(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    // An existing file would keep its old permissions when opened for writing. Removing it means
    // the file is created anew under the mask below.
    std::filesystem::remove(path);
    // Masks out group and other bits from the moment of creation: the usual 0666 becomes 0600.
    // Setting permissions only afterwards would leave a moment in which others could open the
    // file. The mask belongs to the whole process, hence the restore after writing.
    mode_t old = umask(077);
    {
        std::ofstream out(path, std::ios::trunc);
        out << text << '\n';
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
    umask(old);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
}

// Collects the options, checks them, reads the password and only then opens the store, so input
// refused here does not touch the database. args is a copy because takeOption() consumes it.
int addShop(Settings settings, std::vector<std::string> args)
{
    Shop shop;
    shop.email = takeOption(args, "--email");
    // An option given with an empty value counts as not given, so the field stays unset instead of
    // holding an empty text.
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
    // Has to follow the last takeOption() call; before that, args still holds valid options.
    if (!args.empty())
        throw std::invalid_argument("unknown option " + args.front());
    // setPassword() lowers the address the same way before its lookup, so both must change
    // together. The cast to unsigned char is needed because std::tolower is undefined for negative
    // char values.
    for (char &c : shop.email)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Also catches a missing --email, as an empty text holds no '@'.
    if (shop.email.find('@') == std::string::npos)
        throw std::invalid_argument("--email needs an e-mail address");
    std::string password = readPassword();
    if (password.size() < 8)
        throw std::invalid_argument("the password needs at least 8 characters");
    auto store = openStore(settings);
    shop.passwordHash = hashSecret(password, settings.hashCost);
    shop.createdAt = shop.updatedAt = settings.now();
    Shop created = store->createShop(shop);
    std::cout << "created shop " << created.email << " (id " << created.id << ")" << std::endl;
    return 0;
}

// A forgotten password is replaced from the command line of the machine that
// holds the data; the shop's devices then sign in again.
int setPassword(const Settings &settings, std::vector<std::string> args)
{
    std::string email = takeOption(args, "--email");
    if (!args.empty())
        throw std::invalid_argument("unknown option " + args.front());
    for (char &c : email)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (email.empty())
        throw std::invalid_argument("--email is required");
    std::string password = readPassword();
    if (password.size() < 8)
        throw std::invalid_argument("the password needs at least 8 characters");
    auto store = openStore(settings);
    auto shop = store->shopByEmail(email);
    // A runtime_error, so main() exits with 1: the command line was well formed, but the database
    // holds no such shop. The checks above throw invalid_argument and exit with 2.
    if (!shop)
        throw std::runtime_error("no shop with the e-mail address " + email);
    // The new hash goes in before the tokens are removed. The other way round, a login with the
    // old password could succeed between the two steps and keep its token.
    store->setPasswordHash(shop->id, hashSecret(password, settings.hashCost), settings.now());
    store->removeTokensExcept(shop->id, "");
    std::cout << "password changed for " << email << "; its devices sign in again" << std::endl;
    return 0;
}

// Builds the demo stock from a fixed table. Prices in the table include tax, so the GST parts are
// worked out backwards from them. Expiry dates count from now, which makes them relative to the
// day of seeding.
std::vector<ProductFields> demoProducts(std::int64_t now)
{
    struct Item
    {
        const char *name;
        const char *barcode;
        double price;
        double purchase;
        double quantity;
        const char *gst;   // rate in percent, "" for none
        int expiresInDays; // 0: no expiry date
    };
    static const Item items[] = {
        {"Tata Salt 1kg", "8904043901015", 28, 24, 120, "5", 0},
        {"Aashirvaad Atta 5kg", "8901725181222", 245, 220, 40, "5", 120},
        {"Amul Butter 100g", "8901262010016", 56, 50, 35, "12", 20},
        {"Amul Taaza Milk 500ml", "8901262150118", 27, 25, 60, "", 2},
        {"Parle-G Biscuits 250g", "8901719110030", 25, 21, 200, "18", 150},
        {"Britannia Good Day 200g", "8901063093126", 40, 34, 90, "18", 90},
        {"Maggi Noodles 70g", "8901058851830", 14, 12, 300, "12", 180},
        {"Red Label Tea 250g", "8901030865237", 140, 125, 50, "5", 365},
        {"Bru Instant Coffee 50g", "8901030703706", 120, 106, 30, "18", 300},
        {"Fortune Sunflower Oil 1L", "8906007280016", 155, 140, 45, "5", 200},
        {"Toor Dal 1kg", "2000000000011", 160, 140, 70, "", 0},
        {"Basmati Rice 5kg", "2000000000028", 520, 470, 25, "5", 0},
        {"Sugar 1kg", "2000000000035", 46, 42, 150, "5", 0},
        {"Haldiram Bhujia 200g", "8904004400137", 55, 47, 80, "12", 60},
        {"Dettol Soap 125g", "8901396318149", 48, 41, 100, "18", 0},
        {"Colgate Toothpaste 200g", "8901314010315", 110, 96, 60, "18", 0},
        {"Surf Excel 1kg", "8901030704970", 135, 118, 40, "18", 0},
        {"Paracetamol 500mg (10 tabs)", "8901234500016", 20, 14, 150, "12", 5},
        {"Bisleri Water 1L", "8904082000134", 20, 15, 240, "18", 0},
        {"Eggs (tray of 30)", "2000000000042", 210, 185, 12, "", 10},
    };
    std::vector<ProductFields> out;
    for (const Item &it : items) {
        ProductFields f;
        f.name = it.name;
        f.barCode = it.barcode;
        f.sellingPrice = it.price;
        f.purchasePrice = it.purchase;
        f.quantity = it.quantity;
        f.mrp = it.price;
        // Tests the first character: an empty rate skips the whole block, leaving gst and
        // gstIncluded at their defaults.
        if (*it.gst) {
            double r = std::stod(it.gst);
            auto two = [](double v) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f", v);
                return std::string(buf);
            };
            // Takes the tax out of a price that includes it. Maggi Noodles at 14 with 12 percent:
            // base 14 * 100 / 112 = 12.50, tax 1.50, half of it 0.75. The purchase price of 12
            // gives base 10.71, tax 1.29, half 0.64. Each amount is rounded only when it is
            // written as text.
            double base = it.price * 100 / (100 + r), pbase = it.purchase * 100 / (100 + r);
            // Filled by position: the rate, then half tax, whole tax, half tax and base of the
            // selling price, then the same four for the purchase price. Reordering the fields of
            // the target type would put amounts in the wrong places.
            f.gst = {it.gst,
                     two((it.price - base) / 2),
                     two(it.price - base),
                     two((it.price - base) / 2),
                     two(base),
                     two((it.purchase - pbase) / 2),
                     two(it.purchase - pbase),
                     two((it.purchase - pbase) / 2),
                     two(pbase)};
            f.gstIncluded = true;
        }
        if (it.expiresInDays)
            f.expiryDate = utcDatePlusDays(now, it.expiresInDays);
        out.push_back(std::move(f));
    }
    return out;
}

// Can be run again and again: it ends by printing an e-mail and password that work. The plain
// password is kept only in the owner-only file, as the database holds just its hash. Products are
// inserted only when the shop is created, so a later run does not restore stock that was changed
// or deleted.
int seedDemo(const Settings &settings)
{
    auto store = openStore(settings);
    std::filesystem::path file = std::filesystem::path(settings.dataDir) / kDemoPasswordFile;
    auto existing = store->shopByEmail(kDemoEmail);
    std::string password;
    if (existing) {
        std::ifstream in(file);
        std::getline(in, password);
        // A missing or unreadable file leaves password empty, which is tested first so that
        // verifySecret() runs only on a password actually read.
        if (password.empty() || !verifySecret(password, existing->passwordHash)) {
            // The file was lost or the password changed: give the demo shop a fresh one.
            password = newPassword();
            store->setPasswordHash(existing->id, hashSecret(password, settings.hashCost),
                                   settings.now());
            writeOwnerOnly(file, password);
        }
    } else {
        password = newPassword();
        Shop shop;
        shop.email = kDemoEmail;
        shop.passwordHash = hashSecret(password, settings.hashCost);
        shop.businessName = "Demo Kirana Store";
        shop.businessType = "Retail";
        shop.address = "12 MG Road, Bengaluru, Karnataka 560001";
        shop.phoneNumber = 9876543210;
        shop.gstin = "29ABCDE1234F1Z5";
        shop.taxFile = "regular";
        shop.createdAt = shop.updatedAt = settings.now();
        // Written before the shop exists: if the file cannot be written, no shop is created. If
        // creating the shop fails instead, the next run finds no shop and replaces the file.
        writeOwnerOnly(file, password);
        Shop created = store->createShop(shop);
        store->insertProducts(created.id, demoProducts(settings.now()), settings.now());
        // Goes to standard error, so standard output carries the same two lines whether the shop
        // is new or not.
        std::cerr << "created the demo shop" << std::endl;
    }
    std::cout << "email: " << kDemoEmail << "\npassword: " << password << std::endl;
    return 0;
}

// Runs the server until a signal or a failure ends it. The order matters: signals are blocked
// before any thread starts, the port is bound before it is announced, and the waiter is joined
// before the server and store it depends on are destroyed.
int serve(const Settings &settings)
{
    // Signals are taken by one thread with sigwait, which then stops the
    // server cleanly; every other thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this comes before the store and
    // server are set up. sigwait() also needs the signals blocked; otherwise their default action
    // would end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto store = openStore(settings);
    ApiServer server(settings, *store);
    int port = server.bind();
    // A colon in the address marks IPv6, which needs brackets to set it apart from the port: "::1"
    // with port 8080 is printed as [::1]:8080.
    std::string host = settings.listen.find(':') != std::string::npos ? "[" + settings.listen + "]"
                                                                      : settings.listen;
    // Prints the port bind() returned, not the one configured. std::endl flushes, so a program
    // reading this line through a pipe gets it at once.
    std::cout << "listening on " << host << ':' << port << std::endl;
    // Holds references to signals and server, both locals of this function, which is why the
    // function must not return before the join.
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    server.run();
    // run() may also end without a signal (socket failure): wake the waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 for a failure while a command runs, 2 for a wrong command line.
// Settings are parsed before the command name is looked at, so a bad setting is reported even when
// the command is unknown too.
int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        usage(std::cout);
        // Calling the program without arguments prints the same help as --help but counts as a
        // wrong command line.
        return args.empty() ? 2 : 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    try {
        initCrypto();
        std::vector<std::string> rest;
        Settings settings = parseSettings(args, rest);
        // An empty text means no problem. The check stands before the commands, so none of them
        // opens the store when it finds one.
        if (std::string problem = dataOwnerProblem(settings); !problem.empty())
            throw std::invalid_argument(problem);
        if (command == "serve" || command == "seed-demo" || command == "migrate") {
            // These three commands have no options of their own, so whatever parseSettings() left
            // over is an error. add-shop and set-password get the rest passed on and check it
            // themselves.
            if (!rest.empty())
                throw std::invalid_argument("unknown option " + rest.front());
            if (command == "serve")
                return serve(settings);
            if (command == "seed-demo")
                return seedDemo(settings);
            // migrate has no step of its own beyond opening the store, the same call the other
            // commands make; it then reports the version found.
            auto store = openStore(settings);
            std::cout << "schema version " << store->schemaVersion() << std::endl;
            return 0;
        }
        if (command == "add-shop")
            return addShop(settings, rest);
        if (command == "set-password")
            return setPassword(settings, rest);
        std::cerr << "unknown command " << command << "\n";
        usage(std::cerr);
        return 2;
    } catch (const std::invalid_argument &e) {
        std::cerr << "tavlopos-server: " << e.what() << std::endl;
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "tavlopos-server: " << e.what() << std::endl;
        return 1;
    }
}
