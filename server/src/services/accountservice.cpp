#include "services/accountservice.h"

#include "core/crypto.h"
#include "domain/errors.h"
#include "services/secrethasher.h"
#include "store/database.h"
#include "store/shoprepository.h"
#include "store/tokenrepository.h"

namespace tavlo {
namespace {

constexpr std::int64_t kReplacedTokenGraceMs = 5 * 60 * 1000;
constexpr std::size_t kMinPasswordLength = 8;

std::string loginKey(const std::string &email)
{
    return "login:" + email;
}

} // namespace

AccountService::AccountService(Database &db, SecretHasher &hasher, const Settings &settings)
    : m_db(db), m_hasher(hasher), m_settings(settings),
      m_limiter(settings.maxFailures, settings.failureWindowMs, settings.lockoutMs)
{}

SignedIn AccountService::login(const std::string &emailAsTyped, const std::string &password)
{
    const std::string email = normalizedEmail(emailAsTyped);
    const std::string key = loginKey(email);
    m_limiter.refuseWhileLocked(key, m_settings.now());
    auto shop = m_db.read([&](Connection &c) { return ShopRepository(c).byEmail(email); });
    bool ok = false;
    if (shop)
        ok = m_hasher.verify(password, shop->passwordHash);
    else
        m_hasher.verifyAgainstNothing(password);
    if (!ok) {
        m_limiter.failure(key, m_settings.now());
        throw DomainError(Failure::NotSignedIn, "Invalid e-mail or password");
    }
    m_limiter.success(key);
    const std::int64_t now = m_settings.now();
    std::string token = newToken();
    m_db.transaction([&](Connection &c) {
        TokenRepository tokens(c);
        tokens.removeExpired(now);
        tokens.insert(tokenDigest(token), shop->id, now + m_settings.tokenTtlMs);
    });
    return SignedIn{std::move(*shop), std::move(token)};
}

std::optional<Session> AccountService::session(const std::string &token)
{
    if (token.empty() || token.size() > 200)
        return std::nullopt;
    std::string digest = tokenDigest(token);
    auto shop = m_db.read([&](Connection &c) -> std::optional<Shop> {
        auto shopId = TokenRepository(c).shopFor(digest, m_settings.now());
        if (!shopId)
            return std::nullopt;
        return ShopRepository(c).byId(*shopId);
    });
    if (!shop)
        return std::nullopt;
    return Session{std::move(*shop), std::move(digest)};
}

std::string AccountService::renewToken(const Session &session)
{
    const std::int64_t now = m_settings.now();
    std::string token = newToken();
    m_db.transaction([&](Connection &c) {
        TokenRepository tokens(c);
        tokens.insert(tokenDigest(token), session.shop.id, now + m_settings.tokenTtlMs);
        tokens.shorten(session.tokenDigest, now + kReplacedTokenGraceMs);
        tokens.removeExpired(now);
    });
    return token;
}

void AccountService::changePassword(const Session &session, const std::string &oldPassword,
                                    const std::string &newPassword,
                                    const std::string &confirmPassword)
{
    const std::string key = loginKey(session.shop.email);
    m_limiter.refuseWhileLocked(key, m_settings.now());
    if (!m_hasher.verify(oldPassword, session.shop.passwordHash)) {
        m_limiter.failure(key, m_settings.now());
        throw BadRequest("The current password is not correct");
    }
    if (newPassword.size() < kMinPasswordLength)
        throw BadRequest("Password should have minimum 8 character");
    if (newPassword != confirmPassword)
        throw BadRequest("Password not matched");
    std::string hash = m_hasher.hash(newPassword);
    m_db.transaction([&](Connection &c) {
        ShopRepository(c).setPasswordHash(session.shop.id, hash, m_settings.now());
        // Other devices signed in with the old password must sign in again.
        TokenRepository(c).removeAllExcept(session.shop.id, session.tokenDigest);
    });
}

Shop AccountService::createShop(Shop shop, const std::string &password)
{
    shop.email = normalizedEmail(shop.email);
    validateNewShop(shop);
    if (password.size() < kMinPasswordLength)
        throw BadRequest("the password needs at least 8 characters");
    shop.passwordHash = m_hasher.hash(password);
    shop.createdAt = shop.updatedAt = m_settings.now();
    shop.id = newObjectId(shop.createdAt);
    try {
        m_db.transaction([&](Connection &c) { ShopRepository(c).insert(shop); });
    } catch (const ConstraintError &) {
        throw DomainError(Failure::Conflict, "A shop with this e-mail address exists already");
    }
    return shop;
}

void AccountService::setPassword(const std::string &emailAsTyped, const std::string &password)
{
    const std::string email = normalizedEmail(emailAsTyped);
    if (password.size() < kMinPasswordLength)
        throw BadRequest("the password needs at least 8 characters");
    std::string hash = m_hasher.hash(password);
    m_db.transaction([&](Connection &c) {
        ShopRepository shops(c);
        auto shop = shops.byEmail(email);
        if (!shop)
            throw DomainError(Failure::NotFound, "no shop with the e-mail address " + email);
        shops.setPasswordHash(shop->id, hash, m_settings.now());
        TokenRepository(c).removeAllExcept(shop->id, "");
    });
}

} // namespace tavlo
