#include "core/settings.h"

#include "core/localtime.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {

std::int64_t Settings::now() const
{
    if (clock)
        return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int Settings::connectionsPerAddress() const
{
    // An app opens up to six connections to one server.
    return maxConnectionsPerAddress > 0 ? maxConnectionsPerAddress : std::max(6, threads / 2);
}

int Settings::postgresConnections() const
{
    // By default one per worker: a worker never waits for another to hand
    // its connection over (fewer trade throughput for steadier latency, see
    // server/README.md).
    return databaseConnections > 0 ? databaseConnections : threads + 2;
}

bool isLoopback(const std::string &host)
{
    return host == "127.0.0.1" || host == "::1" || host == "localhost" ||
           host.rfind("127.", 0) == 0;
}

std::string Settings::problem() const
{
    if (tlsCert.empty() != tlsKey.empty())
        return "--tls-cert and --tls-key must be given together";
    if (!tls() && !isLoopback(listen))
        return "plain http is allowed on a loopback address only: give --tls-cert and --tls-key to "
               "listen on " +
               listen;
    if (port < 0 || port > 65535)
        return "--port must be between 0 and 65535";
    if (threads < 1 || threads > 1024)
        return "--threads must be between 1 and 1024";
    if (maxImageBytes < 1 || maxImageBytes > 64 * 1024 * 1024)
        return "--max-image-bytes must be between 1 and 67108864";
    if (tokenTtlMs < 60'000)
        return "--token-ttl-seconds must be at least 60";
    if (headTimeoutMs < 100 || headTimeoutMs > 600'000)
        return "--head-timeout-seconds must be between 0.1 and 600";
    if (maxConnectionsPerAddress < 0)
        return "--max-connections-per-address must not be negative";
    if (databaseConnections < 0 || databaseConnections > 1024)
        return "--database-connections must be between 0 and 1024";
    if (hashSlots < 1 || hashSlots > 64)
        return "--hash-slots must be between 1 and 64";
    if (maxFailuresPerAddress < 1)
        return "--max-failures-per-address must be at least 1";
    if (maxFailures < 1 || lockoutMs < 0)
        return "--max-failures must be at least 1 and --lockout-seconds not negative";
    if (!LocalTime::known(timeZone))
        return "--time-zone: the system's time zone database has no zone \"" + timeZone + "\"";
    return {};
}

std::string defaultDataDir()
{
    if (const char *x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::string(x) + "/tavlopos-server";
    if (const char *h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/tavlopos-server";
    return "tavlopos-data";
}

namespace {

struct Option
{
    const char *name; // without "--"
    const char *env;
    const char *help;
    std::function<void(Settings &, const std::string &)> set;
};

std::int64_t toInt(const std::string &name, const std::string &v)
{
    try {
        std::size_t used = 0;
        long long n = std::stoll(v, &used);
        if (used != v.size())
            throw std::invalid_argument(v);
        return n;
    } catch (const std::exception &) {
        throw std::invalid_argument("--" + name + " needs a whole number, not \"" + v + "\"");
    }
}

const std::vector<Option> &options()
{
    static const std::vector<Option> all = {
        {"listen", "TAVLOPOS_LISTEN", "address to listen on (default 127.0.0.1)",
         [](Settings &s, const std::string &v) {
             s.listen = v;
         }},
        {"port", "TAVLOPOS_PORT", "TCP port, 0 picks a free one (default 8787)",
         [](Settings &s, const std::string &v) {
             s.port = static_cast<int>(toInt("port", v));
         }},
        {"data-dir", "TAVLOPOS_DATA_DIR", "data directory (default $XDG_DATA_HOME/tavlopos-server)",
         [](Settings &s, const std::string &v) {
             s.dataDir = v;
         }},
        {"database-url", "TAVLOPOS_DATABASE_URL",
         "postgresql://user:password@host:port/db (default: SQLite in the data directory)",
         [](Settings &s, const std::string &v) {
             s.databaseUrl = v;
         }},
        {"tls-cert", "TAVLOPOS_TLS_CERT", "PEM certificate chain for https",
         [](Settings &s, const std::string &v) {
             s.tlsCert = v;
         }},
        {"tls-key", "TAVLOPOS_TLS_KEY", "PEM private key for https",
         [](Settings &s, const std::string &v) {
             s.tlsKey = v;
         }},
        {"latest-version", "TAVLOPOS_LATEST_VERSION",
         "latest app version announced to clients (default " TAVLOPOS_VERSION ")",
         [](Settings &s, const std::string &v) {
             s.latestVersion = v;
         }},
        {"time-zone", "TAVLOPOS_TIME_ZONE",
         "time zone of the shops' clocks, e.g. Asia/Kolkata (default Asia/Kolkata)",
         [](Settings &s, const std::string &v) {
             s.timeZone = v;
         }},
        {"public-url", "TAVLOPOS_PUBLIC_URL",
         "origin used in picture addresses, e.g. https://pos.example.in (default: the request's "
         "Host)",
         [](Settings &s, const std::string &v) {
             s.publicUrl = v;
             while (!s.publicUrl.empty() && s.publicUrl.back() == '/')
                 s.publicUrl.pop_back();
         }},
        {"max-image-bytes", "TAVLOPOS_MAX_IMAGE_BYTES",
         "largest accepted picture (default 2097152)",
         [](Settings &s, const std::string &v) {
             s.maxImageBytes = static_cast<std::size_t>(toInt("max-image-bytes", v));
         }},
        {"threads", "TAVLOPOS_THREADS", "worker threads (default 32)",
         [](Settings &s, const std::string &v) {
             s.threads = static_cast<int>(toInt("threads", v));
         }},
        {"hash-slots", "TAVLOPOS_HASH_SLOTS",
         "password and PIN hashes computed at once, 64 MiB each (default 2)",
         [](Settings &s, const std::string &v) {
             s.hashSlots = static_cast<int>(toInt("hash-slots", v));
         }},
        {"head-timeout-seconds", "TAVLOPOS_HEAD_TIMEOUT_SECONDS",
         "time a client has to send a request's head (default 5)",
         [](Settings &s, const std::string &v) {
             s.headTimeoutMs = toInt("head-timeout-seconds", v) * 1000;
         }},
        {"max-connections-per-address", "TAVLOPOS_MAX_CONNECTIONS_PER_ADDRESS",
         "connections served at once for one client address (default: max(6, threads / 2))",
         [](Settings &s, const std::string &v) {
             s.maxConnectionsPerAddress = static_cast<int>(toInt("max-connections-per-address", v));
         }},
        {"database-connections", "TAVLOPOS_DATABASE_CONNECTIONS",
         "PostgreSQL connections held open at most (default: threads + 2)",
         [](Settings &s, const std::string &v) {
             s.databaseConnections = static_cast<int>(toInt("database-connections", v));
         }},
        {"trusted-proxies", "TAVLOPOS_TRUSTED_PROXIES",
         "comma-separated addresses of reverse proxies that set X-Forwarded-For (default none)",
         [](Settings &s, const std::string &v) {
             s.trustedProxies.clear();
             std::size_t from = 0;
             while (from <= v.size()) {
                 std::size_t comma = std::min(v.find(',', from), v.size());
                 std::string one = v.substr(from, comma - from);
                 one.erase(0, one.find_first_not_of(' '));
                 one.erase(one.find_last_not_of(' ') + 1);
                 if (!one.empty())
                     s.trustedProxies.push_back(one);
                 from = comma + 1;
             }
         }},
        {"token-ttl-seconds", "TAVLOPOS_TOKEN_TTL_SECONDS",
         "lifetime of a login token (default 2592000, 30 days)",
         [](Settings &s, const std::string &v) {
             s.tokenTtlMs = toInt("token-ttl-seconds", v) * 1000;
         }},
        {"max-failures", "TAVLOPOS_MAX_FAILURES",
         "wrong passwords or PINs of one account from one address before waits begin (default 5)",
         [](Settings &s, const std::string &v) {
             s.maxFailures = static_cast<int>(toInt("max-failures", v));
         }},
        {"max-failures-per-address", "TAVLOPOS_MAX_FAILURES_PER_ADDRESS",
         "wrong passwords from one address, any account, before waits begin (default 20)",
         [](Settings &s, const std::string &v) {
             s.maxFailuresPerAddress = static_cast<int>(toInt("max-failures-per-address", v));
         }},
        {"lockout-seconds", "TAVLOPOS_LOCKOUT_SECONDS",
         "longest wait after wrong attempts, and how long failures count (default 900)",
         [](Settings &s, const std::string &v) {
             s.lockoutMs = toInt("lockout-seconds", v) * 1000;
             s.failureWindowMs = s.lockoutMs;
         }},
    };
    return all;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A config file holds "name = value" lines with the option names (without
// "--"); blank lines and lines starting with '#' are skipped, an empty value
// keeps the default. Anything else names the file and line.
void applyConfigFile(Settings &s, const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::invalid_argument("cannot read the config file " + path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            throw std::invalid_argument(where + "expected name = value");
        const std::string name = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        const auto &all = options();
        const auto o = std::find_if(all.begin(), all.end(), [&](const Option &candidate) {
            return name == candidate.name;
        });
        if (o == all.end())
            throw std::invalid_argument(where + "unknown setting \"" + name + "\"");
        if (value.empty())
            continue;
        try {
            o->set(s, value);
        } catch (const std::invalid_argument &e) {
            throw std::invalid_argument(where + e.what());
        }
    }
}

// The config file named by --config FILE (or --config=FILE), else by TAVLOPOS_CONFIG.
std::string configFileFrom(const std::vector<std::string> &args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size())
                throw std::invalid_argument("--config needs a value");
            return args[i + 1];
        }
        if (args[i].rfind("--config=", 0) == 0)
            return args[i].substr(9);
    }
    const char *v = std::getenv("TAVLOPOS_CONFIG");
    return v ? v : "";
}

} // namespace

Settings parseSettings(const std::vector<std::string> &args, std::vector<std::string> &rest)
{
    Settings s;
    if (const std::string config = configFileFrom(args); !config.empty())
        applyConfigFile(s, config);
    for (const Option &o : options())
        if (const char *v = std::getenv(o.env); v && *v)
            o.set(s, v);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--config") {
            ++i;
            continue;
        }
        if (a.rfind("--config=", 0) == 0)
            continue;
        bool matched = false;
        for (const Option &o : options()) {
            std::string flag = std::string("--") + o.name;
            if (a == flag) {
                if (i + 1 >= args.size())
                    throw std::invalid_argument(flag + " needs a value");
                o.set(s, args[++i]);
                matched = true;
            } else if (a.rfind(flag + "=", 0) == 0) {
                o.set(s, a.substr(flag.size() + 1));
                matched = true;
            }
            if (matched)
                break;
        }
        if (!matched)
            rest.push_back(a);
    }
    if (s.dataDir.empty())
        s.dataDir = defaultDataDir();
    return s;
}

std::string dataOwnerProblem(const Settings &settings)
{
    if (::geteuid() != 0)
        return {};
    const std::string &url = settings.databaseUrl;
    std::string file; // as the store opens it: empty means the data directory's own file
    if (url.rfind("sqlite://", 0) == 0)
        file = url.substr(9);
    else if (url.rfind("sqlite:", 0) == 0)
        file = url.substr(7);
    else if (!url.empty())
        return {}; // PostgreSQL: no database files on this machine
    std::filesystem::path dir = file.empty() ? std::filesystem::path(settings.dataDir)
                                             : std::filesystem::path(file).parent_path();
    if (dir.empty())
        dir = ".";
    struct stat st
    {};
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid == 0)
        return {};
    const passwd *owner = ::getpwuid(st.st_uid);
    const std::string name = owner ? owner->pw_name : std::to_string(st.st_uid);
    return dir.string() + " belongs to the user " + name + ": run this as that user (sudo -u " +
           name + " tavlopos-server ...), so that the database files stay theirs";
}

std::string settingsHelp()
{
    std::string out;
    for (const Option &o : options()) {
        std::string flag = std::string("  --") + o.name + " VALUE";
        flag.resize(std::max<std::size_t>(flag.size() + 1, 30), ' ');
        out += flag + o.help + " [" + o.env + "]\n";
    }
    std::string flag = "  --config FILE";
    flag.resize(30, ' ');
    out += flag + "settings as \"name = value\" lines, below options and environment "
                  "[TAVLOPOS_CONFIG]\n";
    return out;
}

} // namespace tavlo
