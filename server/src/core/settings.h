#pragma once

#include "core/crypto.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavlo {

/**
 * Server settings. Each comes from a command-line option, else from an
 * environment variable, else from its default (see --help).
 */
struct Settings
{
    std::string listen = "127.0.0.1";
    int port = 8787;         // 0: pick a free port
    std::string dataDir;     // SQLite file and the demo password live here
    std::string databaseUrl; // postgresql://... ; empty: SQLite in dataDir
    std::string tlsCert;     // PEM files; both given: https
    std::string tlsKey;
    std::string latestVersion = TAVLOPOS_VERSION;
    /** The shops' time zone: times sent without a zone (expense dates) are read in it. */
    std::string timeZone = "Asia/Kolkata";
    std::string publicUrl; // origin for picture addresses; empty: from the request's Host
    std::size_t maxImageBytes = 2 * 1024 * 1024;
    int threads = 32; // worker threads (one per open connection)
    std::int64_t tokenTtlMs = 30LL * 24 * 3600 * 1000;
    int maxFailures = 5; // wrong passwords or PINs (per account and address) before waits begin
    int maxFailuresPerAddress = 20; // wrong passwords from one address, any account
    std::int64_t failureWindowMs = 15LL * 60 * 1000; // failures are forgotten after this long
    std::int64_t lockoutMs = 15LL * 60 * 1000;       // the longest wait
    int hashSlots = 2;                 // password and PIN hashes computed at once (64 MiB each)
    std::int64_t headTimeoutMs = 5000; // a request head must arrive whole within this
    int maxConnectionsPerAddress = 0;  // 0: max(6, threads / 2)
    int databaseConnections = 0; // PostgreSQL connections at most; 0: see postgresConnections()
    /** SQLite: answers each connection keeps while the file is unchanged (store/answercache.h); 0: none. */
    int answerCacheEntries = 8;
    /** SQLite: JSON text of products the keyword index keeps, all shops (bytes); 0: none. */
    std::int64_t keptProductTextBytes = 16 * 1024 * 1024;
    /** Reverse proxies in front of the server: their connections are not capped, and the
     * client's address is the last one they add to X-Forwarded-For. */
    std::vector<std::string> trustedProxies;
    HashCost hashCost = HashCost::interactive();
    /** Clock in ms since the epoch; tests replace it. */
    std::function<std::int64_t()> clock;

    [[nodiscard]] bool tls() const { return !tlsCert.empty() && !tlsKey.empty(); }
    /** Connections one client address may have served at once. */
    [[nodiscard]] int connectionsPerAddress() const;
    /** PostgreSQL connections the server holds open at most. */
    [[nodiscard]] int postgresConnections() const;
    [[nodiscard]] std::int64_t now() const;
    /** Empty when the settings can be used, else the reason. */
    [[nodiscard]] std::string problem() const;
};

/** The default data directory: $XDG_DATA_HOME/tavlopos-server or ~/.local/share/tavlopos-server. */
[[nodiscard]] std::string defaultDataDir();
[[nodiscard]] bool isLoopback(const std::string &host);

/**
 * Reads options (--name value or --name=value) over environment variables
 * (TAVLOPOS_NAME) over a config file of "name = value" lines (--config FILE
 * or TAVLOPOS_CONFIG). Unknown options are returned in rest. Throws
 * std::invalid_argument with a readable message.
 */
Settings parseSettings(const std::vector<std::string> &args, std::vector<std::string> &rest);

/**
 * Empty unless the process runs as root while the SQLite database lives in a
 * directory of another user (the service's): files root created there would
 * lock the service out. Else the reason, naming the user to run as.
 */
[[nodiscard]] std::string dataOwnerProblem(const Settings &settings);
[[nodiscard]] std::string settingsHelp();

} // namespace tavlo
