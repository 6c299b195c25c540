// tavlopos-server: the reference backend. Sub-commands: serve, add-shop,
// set-password, intake-key, seed-demo, migrate.
#include "cli/commands.h"
#include "core/crypto.h"
#include "domain/errors.h"

#include <iostream>

using namespace tavlo;

namespace {

// The stream is a parameter because help that was asked for belongs on standard output, while help
// after an unknown command goes to standard error.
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
           "  tavlopos-server intake-key --email E [options]\n"
           "                                        give a shop a new key for orders from its "
           "online storefront\n"
           "  tavlopos-server seed-demo [options]   create the demo shop once and print its e-mail "
           "and password\n"
           "  tavlopos-server migrate [options]     bring the database schema up to date and "
           "exit\n\n"
           "Options (each also read from the environment variable in brackets):\n"
        << settingsHelp();
}

} // namespace

// Exit codes are 0 for help, 2 for a mistake in the call or its input and 1 for other failures.
// Otherwise the code is whatever the sub-command returns.
int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        usage(std::cout);
        // The same text is printed in both cases, but a call without arguments counts as a mistake
        // and gives 2.
        return args.empty() ? 2 : 0;
    }
    std::string command = args[0];
    // The command is removed so that parseSettings sees only options.
    args.erase(args.begin());
    try {
        // Runs before any sub-command, as they may hash passwords or draw random keys. It is
        // inside the try, so a failure is printed and gives exit code 1.
        initCrypto();
        std::vector<std::string> rest;
        // Arguments that are not general settings end up in rest, for the sub-command to deal
        // with.
        Settings settings = parseSettings(args, rest);
        // An empty text means there is no problem. The check stands ahead of the dispatch, so no
        // sub-command starts when it fails.
        if (std::string problem = dataOwnerProblem(settings); !problem.empty())
            throw std::invalid_argument(problem);
        // These three have no options of their own, so anything left over is an error, such as a
        // misspelt option. The commands further down receive rest and read their own options from
        // it.
        if (command == "serve" || command == "seed-demo" || command == "migrate") {
            if (!rest.empty())
                throw std::invalid_argument("unknown option " + rest.front());
            if (command == "serve")
                return cli::serve(settings);
            if (command == "seed-demo")
                return cli::seedDemo(settings);
            return cli::migrate(settings);
        }
        if (command == "add-shop")
            return cli::addShop(settings, rest);
        if (command == "set-password")
            return cli::setPassword(settings, rest);
        if (command == "intake-key")
            return cli::intakeKey(settings, rest);
        std::cerr << "unknown command " << command << "\n";
        usage(std::cerr);
        return 2;
    } catch (const std::invalid_argument &e) {
        // This handler must stand before the one for std::exception, which would also catch
        // invalid_argument and return 1.
        std::cerr << "tavlopos-server: " << e.what() << std::endl;
        return 2;
    } catch (const DomainError &e) {
        std::cerr << "tavlopos-server: " << e.what() << std::endl;
        // Only bad input counts as the caller's mistake; other domain errors give 1, like any
        // unexpected failure.
        return e.kind() == Failure::BadInput ? 2 : 1;
    } catch (const std::exception &e) {
        std::cerr << "tavlopos-server: " << e.what() << std::endl;
        return 1;
    }
}
