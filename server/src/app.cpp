/*
 * Opens the database and answers the app's HTTP API for shops: logins, PINs, products and their
 * pictures. A request passes through guarded(), which turns exceptions into JSON errors, and for
 * most routes through signedIn(), which finds the shop by its token before the handler runs.
 * Handlers check their input, call the store with that shop's id and answer with JSON; they report
 * a failure by throwing. The routes share the server's store, settings and two attempt limiters,
 * used from several pool threads. The constructor sets up the library and the routes; bind() must
 * then come before run(), which blocks until stop().
 */
#include "app.h"

#include "crypto.h"
#include "textnum.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavlo {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// Also part of the picture paths that uploadImage() stores, so a change here does not reach paths
// already saved.
constexpr const char *kApi = "/api/v1";
constexpr std::int64_t kDefaultPageSize = 20;
// The upper limit for "limit" in both the paged list and the keyword search.
constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kDefaultSearchLimit = 50;
// The expiring list has no pages; this caps it.
constexpr std::int64_t kMaxExpiringItems = 1000;
constexpr std::int64_t kMaxExpiryDays = 36500;
// Far below what the library may accept for a picture upload, because that limit holds for the
// whole server and JSON bodies need less.
constexpr std::size_t kMaxJsonBytes = 256 * 1024;
// How long a replaced token stays valid after renewToken().
constexpr std::int64_t kReplacedTokenGraceMs = 5 * 60 * 1000;

/** An error answer: status and the message the client shows. */
struct HttpError
{
    int status;
    std::string message;
};

// The ordered type writes the keys in the order they were added. dump() throws on text that is not
// valid UTF-8, which guarded() then turns into a 500.
void sendJson(httplib::Response &res, int status, const ojson &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void sendError(httplib::Response &res, int status, const std::string &message)
{
    sendJson(res, status, ojson{{"message", message}});
}

// The size is tested before parsing, so a large body costs no parsing work. The parser runs
// without exceptions and marks bad input as discarded, which gives the client a 400 instead of a
// 500.
json parseBody(const httplib::Request &req)
{
    if (req.body.size() > kMaxJsonBytes)
        throw HttpError{413, "The request body is too large"};
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded())
        throw HttpError{400, "Malformed JSON body"};
    if (!body.is_object())
        throw HttpError{400, "The body must be a JSON object"};
    return body;
}

// A missing key, null and a number get the same 400. An empty string passes, so callers that need
// content must test for it. The length counts bytes, not characters.
std::string requiredText(const json &body, const char *key, std::size_t maxLength = 1024)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw HttpError{400, std::string("\"") + key + "\" is required"};
    auto s = it->get<std::string>();
    if (s.size() > maxLength)
        throw HttpError{400, std::string("\"") + key + "\" is too long"};
    return s;
}

// Takes a JSON integer from 0 to 999999; "1234" in quotes and 12.0 are refused. As a number a PIN
// has no leading zeros, so 42 is hashed and compared as the text "42".
int requiredPin(const json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer())
        throw HttpError{400, std::string("\"") + key + "\" must be a whole number"};
    auto pin = it->get<std::int64_t>();
    if (pin < 0 || pin > 999999)
        throw HttpError{400, "A PIN has at most six digits"};
    return static_cast<int>(pin);
}

// The parameter is unsigned char because tolower() is undefined for negative values, which a plain
// char can have for bytes above 127.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string &s)
{
    auto b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks ends here; the position found would otherwise be no valid start
    // for substr().
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Returns the first cookie with exactly this name, looking through repeated Cookie headers too:
// for token, the header theme=dark; token="abc" gives abc. Not found and empty both give an empty
// string.
std::string cookieValue(const httplib::Request &req, const std::string &name)
{
    for (std::size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        std::string header = req.get_header_value("Cookie", i);
        std::size_t pos = 0;
        while (pos < header.size()) {
            std::size_t end = header.find(';', pos);
            if (end == std::string::npos)
                end = header.size();
            std::string part = trim(header.substr(pos, end - pos));
            auto eq = part.find('=');
            if (eq != std::string::npos && part.substr(0, eq) == name) {
                std::string v = part.substr(eq + 1);
                // The length test keeps a lone quote from counting as both the opening and the
                // closing one.
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                    v = v.substr(1, v.size() - 2);
                return v;
            }
            pos = end + 1;
        }
    }
    return {};
}

// Fields the shop has not filled in are left out instead of sent as null. The password and PIN
// hashes are not copied, and must stay out because this object goes to the client.
ojson userJson(const Shop &s)
{
    ojson u;
    u["_id"] = s.id;
    u["email"] = s.email;
    if (s.address)
        u["address"] = *s.address;
    u["role"] = "owner";
    if (s.businessName)
        u["businessName"] = *s.businessName;
    if (s.businessType)
        u["businessType"] = *s.businessType;
    if (s.phoneNumber)
        u["phoneNumber"] = *s.phoneNumber;
    u["createdAt"] = isoTimeUtc(s.createdAt);
    u["updatedAt"] = isoTimeUtc(s.updatedAt);
    u["__v"] = s.version;
    if (s.taxFile)
        u["taxFile"] = *s.taxFile;
    if (s.gstin)
        u["GstIN"] = *s.gstin;
    if (s.dlNum)
        u["dlNum"] = *s.dlNum;
    return u;
}

// Judges a picture by its first bytes, not by the name or type the client states. The result is
// stored with the picture and later sent as its Content-Type.
std::optional<std::string> imageType(const std::string &b)
{
    // The length is tested first, so a file shorter than the signature simply does not match.
    auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return b.size() >= at + magic.size() && b.compare(at, magic.size(), magic) == 0;
    };
    if (starts("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (starts("GIF87a") || starts("GIF89a"))
        return "image/gif";
    // RIFF is a container for other formats as well. Bytes 4 to 7 hold a size, so the format's
    // name is looked for at byte 8.
    if (starts("RIFF") && starts("WEBP", 8))
        return "image/webp";
    return std::nullopt;
}

// Rounds up, so that the client is not told to come back too early: 1 ms and 60000 ms give 1
// minute, 60001 ms give 2.
std::string retryText(std::int64_t ms)
{
    std::int64_t minutes = (ms + 59999) / 60000;
    return "Too many attempts. Try again in " + std::to_string(minutes) +
           (minutes == 1 ? " minute." : " minutes.");
}

} // namespace

// An empty address or one starting with "sqlite:" means SQLite; any other goes to PostgreSQL. The
// schema is migrated before the store is handed out, so callers can use it at once.
std::unique_ptr<Store> openStore(const Settings &settings)
{
    // One connection for each request thread and two to spare: 4 threads make 6.
    std::size_t connections = static_cast<std::size_t>(settings.threads) + 2;
    std::unique_ptr<Database> db;
    if (!settings.databaseUrl.empty() && settings.databaseUrl.rfind("sqlite:", 0) != 0) {
        db = openPostgres(settings.databaseUrl, connections);
    } else {
        std::string path;
        if (settings.databaseUrl.rfind("sqlite://", 0) == 0)
            path = settings.databaseUrl.substr(9);
        else if (settings.databaseUrl.rfind("sqlite:", 0) == 0)
            path = settings.databaseUrl.substr(7);
        // Reached without an address and also with a bare "sqlite:", which leaves the path empty.
        if (path.empty()) {
            // A new data directory is for the owner only; an existing one is left as it is.
            if (std::filesystem::create_directories(settings.dataDir))
                std::filesystem::permissions(settings.dataDir, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace);
            path = settings.dataDir + "/tavlopos.sqlite3";
        }
        // The file holds password hashes: create it readable by the owner only
        // (SQLite gives its -wal and -shm files the same mode).
        if (!std::filesystem::exists(path)) {
            // The mode is given at creation, so there is no moment with wider rights. O_EXCL makes
            // the call fail if the file has appeared meanwhile; the result is then ignored and
            // that file is opened. SQLite takes an empty file as a new database.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        db = openSqlite(path, connections);
    }
    auto store = std::make_unique<Store>(std::move(db));
    store->migrate();
    return store;
}

/** The route handlers; they share the server's store, settings and limiters. */
struct ApiServer::Routes
{
    // The server owns this object through m_routes, so the reference stays valid as long as the
    // routes do.
    ApiServer &s;

    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    using ShopHandler =
        std::function<void(const httplib::Request &, httplib::Response &, const Shop &)>;

    // Turns every failure into a JSON answer: the client never sees a stack
    // trace or an SQL text.
    Handler guarded(Handler h) const
    {
        // The specific types must come before std::exception, or their answers would turn into a
        // 500. Details of unexpected errors go to the server's log alone. Headers a handler has
        // set before throwing, such as Retry-After, stay on the answer.
        return [h = std::move(h)](const httplib::Request &req, httplib::Response &res) {
            try {
                h(req, res);
            } catch (const HttpError &e) {
                // HttpError does not derive from std::exception, so the last clause would not
                // catch it.
                sendError(res, e.status, e.message);
            } catch (const BadRequest &e) {
                sendError(res, 400, e.what());
            } catch (const DuplicateShop &e) {
                sendError(res, 409, e.what());
            } catch (const std::exception &e) {
                std::cerr << "error: " << req.method << ' ' << req.path << ": " << e.what()
                          << std::endl;
                sendError(res, 500, "Internal server error");
            }
        };
    }

    // The login is checked inside guarded(), so a failed one becomes a JSON 401 and the handler is
    // not called. The handler gets the shop as it was when the request began; later changes in the
    // store do not show in it.
    Handler signedIn(ShopHandler h) const
    {
        return guarded(
            [this, h = std::move(h)](const httplib::Request &req, httplib::Response &res) {
                h(req, res, requireShop(req));
            });
    }

    // The cookie wins. The Authorization header counts only if the cookie is absent or empty; 7 is
    // the length of "Bearer ".
    static std::string requestToken(const httplib::Request &req)
    {
        std::string token = cookieValue(req, "token");
        if (token.empty()) {
            std::string auth = req.get_header_value("Authorization");
            if (auth.rfind("Bearer ", 0) == 0)
                token = auth.substr(7);
        }
        return token;
    }

    Shop requireShop(const httplib::Request &req) const
    {
        std::string token = requestToken(req);
        // Overlong text is refused before it is hashed and looked up.
        if (token.empty() || token.size() > 200)
            throw HttpError{401, "Please log in"};
        // The store knows tokens by their digest, so the digest is what must be looked up. The
        // present time goes along so that expired ones do not count.
        auto shopId = s.m_store.shopForToken(tokenDigest(token), s.m_settings.now());
        if (!shopId)
            throw HttpError{401, "Your login has expired. Please log in again"};
        auto shop = s.m_store.shopById(*shopId);
        if (!shop)
            throw HttpError{401, "Please log in"};
        return *shop;
    }

    std::string origin(const httplib::Request &req) const
    {
        const Settings &st = s.m_settings;
        if (!st.publicUrl.empty())
            return st.publicUrl;
        std::string host = req.get_header_value("Host");
        // The client chooses this header and it ends up in links, so only characters of a host
        // name, an IP address and a port are let through.
        bool safe =
            !host.empty() && host.size() < 256 &&
            std::all_of(host.begin(), host.end(), [](unsigned char c) {
                return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
            });
        if (!safe)
            host = (st.listen.find(':') != std::string::npos ? "[" + st.listen + "]" : st.listen) +
                   ":" + std::to_string(req.local_port);
        // The scheme follows this server's own TLS setting. Behind a proxy that does the TLS,
        // publicUrl must be set to get https links.
        return (st.tls() ? "https://" : "http://") + host;
    }

    // The client gets the token itself, the store only its digest. Cookie and stored token get the
    // same lifetime, in seconds for the one and milliseconds for the other.
    std::string issueToken(httplib::Response &res, const Shop &shop) const
    {
        const Settings &st = s.m_settings;
        std::string token = newToken();
        s.m_store.addToken(tokenDigest(token), shop.id, st.now() + st.tokenTtlMs);
        std::string cookie = "token=" + token +
                             "; Path=/; Max-Age=" + std::to_string(st.tokenTtlMs / 1000) +
                             "; HttpOnly; SameSite=Lax";
        // A browser does not send a Secure cookie over plain HTTP to an ordinary host, so without
        // TLS the mark would break the login.
        if (st.tls())
            cookie += "; Secure";
        res.set_header("Set-Cookie", cookie);
        return token;
    }

    // Must run before a secret is checked, so that during a lock even the right one gets a 429.
    // The seconds are rounded up: 1500 ms give 2.
    void refuseWhileLocked(AttemptLimiter &limiter, const std::string &key,
                           httplib::Response &res) const
    {
        std::int64_t wait = limiter.retryAfter(key, s.m_settings.now());
        if (wait > 0) {
            res.set_header("Retry-After", std::to_string((wait + 999) / 1000));
            throw HttpError{429, retryText(wait)};
        }
    }

    // A hash to check against when the e-mail is unknown, so that a wrong
    // e-mail costs as much time as a wrong password.
    const std::string &dummyHash() const
    {
        // Made once per process, on the first unknown e-mail; call_once makes threads that arrive
        // together wait for the one hash. It uses the configured cost because the time must match
        // that of a real check.
        static std::once_flag once;
        static std::string hash;
        std::call_once(once, [this] { hash = hashSecret(randomHex(16), s.m_settings.hashCost); });
        return hash;
    }

    // ---- accounts ----

    void login(const httplib::Request &req, httplib::Response &res) const
    {
        json body = parseBody(req);
        // Trimmed and in lower case before use, so that different spellings of an address share
        // one count of failures and find the same shop.
        std::string email = lower(trim(requiredText(body, "email", 320)));
        std::string password = requiredText(body, "password");
        std::string key = "login:" + email;
        refuseWhileLocked(s.m_loginLimiter, key, res);
        auto shop = s.m_store.shopByEmail(email);
        // For an unknown e-mail the check still runs, for its time; its result is dropped and the
        // login fails. Both cases then count as a failure and get the same message.
        bool ok = shop ? verifySecret(password, shop->passwordHash)
                       : (void(verifySecret(password, dummyHash())), false);
        if (!ok) {
            s.m_loginLimiter.failure(key, s.m_settings.now());
            throw HttpError{401, "Invalid e-mail or password"};
        }
        s.m_loginLimiter.success(key);
        // Expired tokens are cleared here and in renewToken(), so no separate job is needed for
        // it.
        s.m_store.removeExpiredTokens(s.m_settings.now());
        std::string token = issueToken(res, *shop);
        sendJson(res, 200,
                 ojson{{"message", "Logged in"}, {"token", token}, {"user", userJson(*shop)}});
    }

    void updatePassword(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        json body = parseBody(req);
        std::string oldPassword = requiredText(body, "oldPassword");
        std::string newPassword = requiredText(body, "newPassword");
        std::string confirm = requiredText(body, "confirmPassword");
        // The same key as in login(), so wrong old passwords here and failed logins add up to one
        // lock.
        std::string key = "login:" + shop.email;
        refuseWhileLocked(s.m_loginLimiter, key, res);
        if (!verifySecret(oldPassword, shop.passwordHash)) {
            s.m_loginLimiter.failure(key, s.m_settings.now());
            throw HttpError{400, "The current password is not correct"};
        }
        // The rules for the new password are tested after the old one is proved. Failing them does
        // not count as an attempt. The length is in bytes.
        if (newPassword.size() < 8)
            throw HttpError{400, "Password should have minimum 8 character"};
        if (newPassword != confirm)
            throw HttpError{400, "Password not matched"};
        // The new hash is stored before the other logins are removed; the other way round, a
        // device could sign in again with the old password in between.
        s.m_store.setPasswordHash(shop.id, hashSecret(newPassword, s.m_settings.hashCost),
                                  s.m_settings.now());
        // Other devices signed in with the old password must sign in again.
        s.m_store.removeTokensExcept(shop.id, tokenDigest(requestToken(req)));
        sendJson(res, 200, ojson{{"message", "Password changed"}});
    }

    // A fresh token; the one it replaces ends a few minutes later (requests
    // already on their way with it still pass), so renewed tokens do not pile
    // up as valid logins.
    void renewToken(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        // Read once, so that the shortened end and the cleanup work from the same moment.
        const std::int64_t now = s.m_settings.now();
        std::string token = issueToken(res, shop);
        // The new token is issued first: if that fails, the old one keeps its full time and the
        // client stays signed in.
        s.m_store.shortenToken(tokenDigest(requestToken(req)), now + kReplacedTokenGraceMs);
        s.m_store.removeExpiredTokens(now);
        sendJson(res, 200, ojson{{"token", token}});
    }

    // ---- PIN ----

    std::string pinKey(const Shop &shop) const { return "pin:" + shop.id; }

    // Checks a PIN against the stored one, counting wrong ones.
    bool pinMatches(const Shop &shop, int pin, httplib::Response &res) const
    {
        // The lock is tested before anything else. A shop without a PIN gets a 400 that does not
        // count as a failure. A wrong PIN is counted and returned as false, so each caller chooses
        // its own answer.
        refuseWhileLocked(s.m_pinLimiter, pinKey(shop), res);
        if (!shop.pinHash)
            throw HttpError{400, "No PIN is set"};
        if (verifySecret(std::to_string(pin), *shop.pinHash)) {
            s.m_pinLimiter.success(pinKey(shop));
            return true;
        }
        s.m_pinLimiter.failure(pinKey(shop), s.m_settings.now());
        return false;
    }

    void verifyPin(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        // A wrong PIN is a normal result here, status 200 with success false, whereas changing or
        // deleting with a wrong PIN gives a 400.
        int pin = requiredPin(parseBody(req), "pin");
        if (pinMatches(shop, pin, res))
            sendJson(res, 200, ojson{{"success", true}});
        else
            sendJson(res, 200, ojson{{"success", false}, {"message", "Incorrect pin"}});
    }

    void setPin(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        int pin = requiredPin(parseBody(req), "pin");
        // Answers early and saves the cost of hashing. The shop was read when the request began,
        // so the store's own answer below still decides if two requests set a PIN at the same
        // time.
        if (shop.pinHash)
            throw HttpError{409, "A PIN is set already; change it instead"};
        if (!s.m_store.setPinHash(shop.id, hashSecret(std::to_string(pin), s.m_settings.hashCost),
                                  s.m_settings.now(), true))
            throw HttpError{409, "A PIN is set already; change it instead"};
        sendJson(res, 200, ojson{{"success", true}, {"message", "Pin lock has activated."}});
    }

    void changePin(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        json body = parseBody(req);
        // Both numbers are read before the old PIN is checked, so a malformed new one does not
        // cost an attempt.
        int newPin = requiredPin(body, "newPin");
        int oldPin = requiredPin(body, "oldPin");
        if (!pinMatches(shop, oldPin, res))
            throw HttpError{400, "Incorrect pin"};
        s.m_store.setPinHash(shop.id, hashSecret(std::to_string(newPin), s.m_settings.hashCost),
                             s.m_settings.now());
        sendJson(res, 200, ojson{{"success", true}, {"message", "Pin lock has changed."}});
    }

    void deletePin(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        int pin = requiredPin(parseBody(req), "pin");
        if (!pinMatches(shop, pin, res))
            throw HttpError{400, "Incorrect pin"};
        // Without a hash the shop counts as having no PIN: /pinstatus then reports false and
        // setPin() can be used again.
        s.m_store.setPinHash(shop.id, std::nullopt, s.m_settings.now());
        sendJson(res, 200, ojson{{"success", true}, {"message", "Pin lock has deleted."}});
    }

    // ---- inventory ----

    ojson productList(const std::vector<Product> &items, const httplib::Request &req) const
    {
        ojson list = ojson::array();
        // Worked out once, as it is the same for the whole list.
        std::string o = origin(req);
        for (const Product &p : items)
            list.push_back(productJson(p, o));
        return list;
    }

    // An absent parameter gives the fallback, which is not tested against the range. A present one
    // outside it is refused rather than moved to the nearest limit, so the client learns of its
    // mistake.
    static std::int64_t queryNumber(const httplib::Request &req, const char *name,
                                    std::int64_t fallback, std::int64_t min, std::int64_t max)
    {
        if (!req.has_param(name))
            return fallback;
        auto v = parseWholeNumber(req.get_param_value(name));
        if (!v || *v < min || *v > max)
            throw HttpError{400, std::string("\"") + name + "\" must be a whole number from " +
                                     std::to_string(min) + " to " + std::to_string(max)};
        return *v;
    }

    void listInventory(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        std::string keyword = req.has_param("keyword") ? trim(req.get_param_value("keyword")) : "";
        if (keyword.size() > 200)
            throw HttpError{400, "The keyword is too long"};
        // A search gives one list without pages, so "page" is ignored here. A keyword of blanks
        // was trimmed to nothing and gets the normal list.
        if (!keyword.empty()) {
            std::int64_t limit = queryNumber(req, "limit", kDefaultSearchLimit, 1, kMaxPageSize);
            auto items = s.m_store.searchProducts(shop.id, keyword, limit);
            sendJson(res, 200,
                     ojson{{"inventories", productList(items, req)}, {"keyword", keyword}});
            return;
        }
        std::int64_t page = queryNumber(req, "page", 1, 1, 1000000);
        std::int64_t limit = queryNumber(req, "limit", kDefaultPageSize, 1, kMaxPageSize);
        // Turns the page into the number of products to skip: page 3 with 20 each skips 40. The
        // limits above keep the product below 100 million.
        auto items = s.m_store.productsPage(shop.id, (page - 1) * limit, limit);
        sendJson(res, 200,
                 ojson{{"inventories", productList(items, req)}, {"page", page}, {"limit", limit}});
    }

    void getProduct(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        // The lookup takes the shop's id as well, so a product id of another shop is answered as
        // not found.
        auto p = s.m_store.product(shop.id, req.matches[1]);
        if (!p)
            throw HttpError{404, "Product not found"};
        sendJson(res, 200, ojson{{"inventory", productJson(*p, origin(req))}});
    }

    void productByBarcode(const httplib::Request &req, httplib::Response &res,
                          const Shop &shop) const
    {
        std::string code = req.matches[1];
        if (code.size() > 200)
            throw HttpError{400, "The barcode is too long"};
        auto p = s.m_store.productByBarcode(shop.id, code);
        if (!p)
            throw HttpError{404, "No product with this barcode"};
        sendJson(res, 200, ojson{{"inventory", productJson(*p, origin(req))}});
    }

    void expiring(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        // The path names a shop too; it must be the one signed in.
        if (req.matches[1] != shop.id)
            throw HttpError{404, "Not found"};
        auto days = parseWholeNumber(req.matches[2].str());
        if (!days || *days > kMaxExpiryDays)
            throw HttpError{400, "The number of days must be a whole number from 0 to " +
                                     std::to_string(kMaxExpiryDays)};
        // The last date that is asked for, counted in UTC days from today. It is sent back so that
        // the client can show it.
        std::string until = utcDatePlusDays(s.m_settings.now(), *days);
        auto items = s.m_store.expiringProducts(shop.id, until, kMaxExpiringItems);
        sendJson(res, 200, ojson{{"expiringItems", productList(items, req)}, {"until", until}});
    }

    void createProduct(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        // The form is read before the store is called, so bad input changes nothing.
        ProductFields fields = parseProductForm(parseBody(req));
        Product p = s.m_store.insertProduct(shop.id, fields, s.m_settings.now());
        sendJson(res, 201,
                 ojson{{"message", "Product created"}, {"inventory", productJson(p, origin(req))}});
    }

    void updateProduct(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        ProductFields fields = parseProductForm(parseBody(req));
        // An empty result means that this shop has no such product; nothing is created in its
        // place.
        auto p = s.m_store.updateProduct(shop.id, req.matches[1], fields, s.m_settings.now());
        if (!p)
            throw HttpError{404, "Product not found"};
        sendJson(
            res, 200,
            ojson{{"message", "Product updated"}, {"inventory", productJson(*p, origin(req))}});
    }

    void deleteProduct(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        if (!s.m_store.deleteProduct(shop.id, req.matches[1]))
            throw HttpError{404, "Product not found"};
        sendJson(res, 200, ojson{{"message", "Product deleted"}});
    }

    void uploadImage(const httplib::Request &req, httplib::Response &res, const Shop &shop) const
    {
        if (!req.is_multipart_form_data())
            throw HttpError{400, "Send the picture as a multipart form"};
        if (!req.has_file("inventoryId"))
            throw HttpError{400, "\"inventoryId\" is required"};
        std::string productId = req.get_file_value("inventoryId").content;
        auto product = s.m_store.product(shop.id, productId);
        if (!product)
            throw HttpError{404, "Product not found"};
        // Only parts with a file name count as a picture. One called "image" wins over others;
        // without it the first is taken. So with "photo" and "image" the second is used, and
        // "photo" alone is accepted.
        const httplib::MultipartFormData *file = nullptr;
        for (const auto &[name, part] : req.files) {
            if (part.filename.empty() || name == "inventoryId")
                continue;
            if (!file || name == "image")
                file = &part;
        }
        if (!file || file->content.empty()) {
            // A form without a picture is no error: the product is sent back unchanged.
            sendJson(res, 200,
                     ojson{{"message", "No picture received"},
                           {"inventory", productJson(*product, origin(req))}});
            return;
        }
        // The library's limit covers the whole form with some room to spare, so the picture itself
        // needs its own test.
        if (file->content.size() > s.m_settings.maxImageBytes)
            throw HttpError{413, "The picture is too large (at most " +
                                     std::to_string(s.m_settings.maxImageBytes / 1024) + " KiB)"};
        auto type = imageType(file->content);
        if (!type)
            throw HttpError{400, "The picture must be a JPEG, PNG, GIF or WebP image"};
        // The picture route matches exactly 24 hex digits. If this length changes, the pattern in
        // install() must change with it, or new pictures cannot be fetched.
        std::string imageId = randomHex(12);
        std::string path = std::string(kApi) + "/images/" + imageId;
        // The product was found above, but may have been deleted since; a false result is answered
        // as not found.
        if (!s.m_store.setProductImage(shop.id, productId, imageId, path,
                                       StoredImage{*type, file->content}, s.m_settings.now()))
            throw HttpError{404, "Product not found"};
        // Read again, because the first copy does not know the new picture.
        auto updated = s.m_store.product(shop.id, productId);
        sendJson(
            res, 200,
            ojson{{"message", "Picture saved"}, {"inventory", productJson(*updated, origin(req))}});
    }

    void serveImage(const httplib::Request &req, httplib::Response &res) const
    {
        // Runs without a login: the id in the path is what finds the picture, and no shop is
        // checked.
        auto img = s.m_store.image(req.matches[1]);
        if (!img)
            throw HttpError{404, "Picture not found"};
        // Every upload gets a new address, so a picture never changes.
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        // Keeps browsers to the stored type instead of guessing one from the content.
        res.set_header("X-Content-Type-Options", "nosniff");
        res.status = 200;
        res.set_content(img->bytes, img->contentType.c_str());
    }

    // Connects paths with handlers. The handlers keep a pointer to this object, so it must stay at
    // its address while the library can call them.
    void install(httplib::Server &http)
    {
        const std::string api = kApi;
        // Turns a member function into the form signedIn() expects, so that the routes below can
        // name just the method.
        auto bind = [this](auto method) {
            return [this, method](const httplib::Request &req, httplib::Response &res,
                                  const Shop &shop) {
                (this->*method)(req, res, shop);
            };
        };

        http.Get(api + "/version/latest/tavloPos",
                 guarded([this](const httplib::Request &, httplib::Response &res) {
                     sendJson(res, 200, ojson{{"data", {{"version", s.m_settings.latestVersion}}}});
                 }));
        http.Post(api + "/login", guarded([this](const httplib::Request &req,
                                                 httplib::Response &res) { login(req, res); }));
        http.Get(api + "/me",
                 signedIn([](const httplib::Request &, httplib::Response &res, const Shop &shop) {
                     sendJson(res, 200, ojson{{"user", userJson(shop)}});
                 }));
        http.Get(api + "/get-token", signedIn(bind(&Routes::renewToken)));
        http.Put(api + "/password/update", signedIn(bind(&Routes::updatePassword)));

        http.Get(api + "/pinstatus",
                 signedIn([](const httplib::Request &, httplib::Response &res, const Shop &shop) {
                     sendJson(res, 200, ojson{{"status", shop.pinHash.has_value()}});
                 }));
        http.Post(api + "/verifypin", signedIn(bind(&Routes::verifyPin)));
        // Despite its path this sets the first PIN; it does not return one.
        http.Post(api + "/getpin", signedIn(bind(&Routes::setPin)));
        http.Post(api + "/editpin", signedIn(bind(&Routes::changePin)));
        http.Post(api + "/deletepin", signedIn(bind(&Routes::deletePin)));

        // More specific inventory paths first: the first matching pattern wins.
        http.Get(api + "/inventory/me", signedIn(bind(&Routes::listInventory)));
        // Unlike the other patterns this one lets slashes through, as a barcode may contain them.
        http.Get(api + R"(/inventory/barcode/(.+))", signedIn(bind(&Routes::productByBarcode)));
        http.Get(api + R"(/inventory/([^/]+)/expiring/([^/]+))", signedIn(bind(&Routes::expiring)));
        http.Get(api + R"(/inventory/([^/]+))", signedIn(bind(&Routes::getProduct)));
        http.Post(api + "/inventory/new", signedIn(bind(&Routes::createProduct)));
        http.Put(api + R"(/update/inventory/([^/]+))", signedIn(bind(&Routes::updateProduct)));
        http.Delete(api + R"(/del/inventory/([^/]+))", signedIn(bind(&Routes::deleteProduct)));
        http.Post(api + "/inventory/image", signedIn(bind(&Routes::uploadImage)));
        http.Get(api + R"(/images/([0-9a-f]{24}))",
                 guarded([this](const httplib::Request &req, httplib::Response &res) {
                     serveImage(req, res);
                 }));

        // Answers that the library makes itself (404 for an unknown path, 413
        // for an oversized body, 400 for a broken request) get a JSON message too.
        http.set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request &, httplib::Response &res) {
                // A body means that a handler has made its own error answer, which must not be
                // replaced.
                if (!res.body.empty())
                    return httplib::Server::HandlerResponse::Unhandled;
                std::string message = res.status == 404   ? "Not found"
                                      : res.status == 413 ? "The request body is too large"
                                      : res.status == 405 ? "Method not allowed"
                                      : res.status < 500  ? "Bad request"
                                                          : "Internal server error";
                sendError(res, res.status, message);
                return httplib::Server::HandlerResponse::Handled;
            }));
        // Catches what guarded() lets through, such as a thrown value that is not a
        // std::exception.
        http.set_exception_handler(
            [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
                sendError(res, 500, "Internal server error");
            });
    }
};

// The limiters read m_settings, not the parameter, which has been moved from by then; m_settings
// must therefore be declared before them. There are two so that wrong PINs do not lock the login.
ApiServer::ApiServer(Settings settings, Store &store)
    : m_settings(std::move(settings)), m_store(store),
      m_loginLimiter(m_settings.maxFailures, m_settings.failureWindowMs, m_settings.lockoutMs),
      m_pinLimiter(m_settings.maxFailures, m_settings.failureWindowMs, m_settings.lockoutMs)
{
    // Faulty settings end the start here, before the library's server is made.
    if (auto problem = m_settings.problem(); !problem.empty())
        throw std::invalid_argument(problem);
    if (m_settings.tls()) {
        auto ssl = std::make_unique<httplib::SSLServer>(m_settings.tlsCert.c_str(),
                                                        m_settings.tlsKey.c_str());
        // The library does not throw for a bad certificate or key but leaves an invalid server, so
        // it has to be asked.
        if (!ssl->is_valid())
            throw std::runtime_error("cannot load the TLS certificate or key");
        m_http = std::move(ssl);
    } else {
        m_http = std::make_unique<httplib::Server>();
    }
    const auto threads = static_cast<std::size_t>(m_settings.threads);
    // The library takes ownership of the pool and deletes it. The count is copied into the lambda,
    // which runs later, when the server starts.
    m_http->new_task_queue = [threads] {
        return new httplib::ThreadPool(threads);
    };
    // The extra 64 KiB leave room for the form around the picture, so that one of exactly the
    // allowed size still gets through.
    m_http->set_payload_max_length(m_settings.maxImageBytes + 64 * 1024);
    m_http->set_keep_alive_max_count(1000);
    m_http->set_tcp_nodelay(true); // headers and body go out as separate writes
    // SO_REUSEADDR only: the library's default, SO_REUSEPORT, would let a
    // second server start on a port already in use and share its clients.
    m_http->set_socket_options([this](socket_t sock) {
        // Called by the library for the socket it is about to bind. Setting options here replaces
        // its defaults, and the socket is kept because bind() needs it.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    m_http->set_read_timeout(30, 0);
    m_http->set_write_timeout(30, 0);
    // The routes get their final place on the heap before install() hands out pointers to them.
    m_routes = std::make_unique<Routes>(Routes{*this});
    m_routes->install(*m_http);
}

ApiServer::~ApiServer()
{
    // Ends a run() that is still going. It does not wait for the thread inside it; the owner must
    // join that thread before the server is destroyed.
    stop();
}

// Returns the port really used, which matters when the settings say 0. Throws if the address
// cannot be used. Connections can queue from here on, but are answered once run() is called.
int ApiServer::bind()
{
    int port = m_settings.port;
    if (port == 0) {
        port = m_http->bind_to_any_port(m_settings.listen);
        if (port < 0)
            throw std::runtime_error("cannot listen on " + m_settings.listen);
    } else if (!m_http->bind_to_port(m_settings.listen, port)) {
        throw std::runtime_error("cannot listen on " + m_settings.listen + " port " +
                                 std::to_string(port));
    }
    // The library listens with a backlog of 5; many terminals connecting at
    // once would then wait for a SYN retransmission (a second). Listening
    // again only raises the backlog.
    if (m_listenSocket >= 0)
        ::listen(m_listenSocket, SOMAXCONN);
    return port;
}

void ApiServer::run()
{
    // Blocks the calling thread until stop() is called from another one, so callers that have more
    // to do give it a thread of its own.
    m_http->listen_after_bind();
}

void ApiServer::stop()
{
    if (m_http)
        m_http->stop();
}

bool ApiServer::isRunning() const
{
    // Becomes true some time after run() was called on its thread; callers poll it before they
    // send the first request.
    return m_http && m_http->is_running();
}

} // namespace tavlo
