#include "settings.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tavlo {

std::int64_t Settings::now() const
{
    if (clock)
        return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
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
    if (maxFailures < 1 || lockoutMs < 0)
        return "--max-failures must be at least 1 and --lockout-seconds not negative";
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
         "latest app version announced to clients (default 1.0.1)",
         [](Settings &s, const std::string &v) {
             s.latestVersion = v;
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
        {"token-ttl-seconds", "TAVLOPOS_TOKEN_TTL_SECONDS",
         "lifetime of a login token (default 2592000, 30 days)",
         [](Settings &s, const std::string &v) {
             s.tokenTtlMs = toInt("token-ttl-seconds", v) * 1000;
         }},
        {"max-failures", "TAVLOPOS_MAX_FAILURES",
         "wrong passwords or PINs before a lockout (default 5)",
         [](Settings &s, const std::string &v) {
             s.maxFailures = static_cast<int>(toInt("max-failures", v));
         }},
        {"lockout-seconds", "TAVLOPOS_LOCKOUT_SECONDS", "lockout and counting window (default 900)",
         [](Settings &s, const std::string &v) {
             s.lockoutMs = toInt("lockout-seconds", v) * 1000;
             s.failureWindowMs = s.lockoutMs;
         }},
    };
    return all;
}

} // namespace

Settings parseSettings(const std::vector<std::string> &args, std::vector<std::string> &rest)
{
    Settings s;
    for (const Option &o : options())
        if (const char *v = std::getenv(o.env); v && *v)
            o.set(s, v);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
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

std::string settingsHelp()
{
    std::string out;
    for (const Option &o : options()) {
        std::string flag = std::string("  --") + o.name + " VALUE";
        flag.resize(std::max<std::size_t>(flag.size() + 1, 30), ' ');
        out += flag + o.help + " [" + o.env + "]\n";
    }
    return out;
}

} // namespace tavlo
