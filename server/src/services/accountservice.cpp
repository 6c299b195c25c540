/*
 * Checks passwords under three attempt limits, issues and renews login tokens, and replaces
 * password hashes. A login reads the shop, checks the password between two database calls, then
 * inserts the new token's digest under the token generation read at the start, so that a password
 * change in between is noticed. Requests that bring a token are looked up by its digest. The three
 * limiters and the map of known addresses are held in memory, and login and changePassword share
 * them through checkPassword.
 */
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

// An account is slowed down for addresses it was not signed in from lately
// after this many times the failures allowed per account and address.
constexpr int kAccountFailuresFactor = 10;
constexpr std::size_t kMaxKnownAddresses = 100000;

// The three limiters share their delays and window and differ in the failures they allow for free.
AttemptPolicy policy(const Settings &s, int freeFailures)
{
    return AttemptPolicy{freeFailures, 1000, s.lockoutMs, s.failureWindowMs};
}

} // namespace

// With maxFailures at 5, the fifth failure of an account and address pair starts a wait, while the
// account as a whole gets there at 5 * 10 = 50. The settings are kept by reference, so they must
// outlive the service.
AccountService::AccountService(Database &db, SecretHasher &hasher, const Settings &settings)
    : m_db(db), m_hasher(hasher), m_settings(settings),
      m_perAccountAndAddress(policy(settings, settings.maxFailures)),
      m_perAddress(policy(settings, settings.maxFailuresPerAddress)),
      m_perAccount(policy(settings, settings.maxFailures * kAccountFailuresFactor))
{}

// Has three outcomes: it throws while a limit makes the caller wait, returns false after counting
// a wrong password, and returns true after noting the address as known. The limits must be asked
// before the hasher runs and the failure counted after it.
bool AccountService::checkPassword(const std::string &email, const std::string &clientAddress,
                                   const std::optional<Shop> &shop, const std::string &password)
{
    const std::int64_t now = m_settings.now();
    const std::string pair = email + "|" + clientAddress;
    bool known;
    {
        // The lock covers the lookup alone, so that it is not held while the password is hashed.
        std::lock_guard lock(m_knownMutex);
        auto it = m_knownAddresses.find(pair);
        // An old entry may still sit in the map, but it stops counting once tokenTtlMs has passed
        // since the last successful check from that address.
        known = it != m_knownAddresses.end() && now - it->second < m_settings.tokenTtlMs;
    }
    // Refused before any hash is computed: a flood costs no memory.
    m_perAccountAndAddress.refuseWhileLocked(pair, now);
    m_perAddress.refuseWhileLocked(clientAddress, now);
    // An address with a recent success skips the account-wide limit. Otherwise wrong guesses made
    // from elsewhere would also keep out the person who normally signs in from here.
    if (!known)
        m_perAccount.refuseWhileLocked(email, now);
    bool ok = false;
    // Without a shop, ok stays false, so an unknown e-mail is counted and answered like a wrong
    // password.
    if (shop)
        ok = m_hasher.verify(password, shop->passwordHash);
    else
        m_hasher.verifyAgainstNothing(password);
    if (!ok) {
        // All three counts go up, the account-wide one even when the address is known and was not
        // held back by it.
        m_perAccountAndAddress.failure(pair, now);
        m_perAddress.failure(clientAddress, now);
        m_perAccount.failure(email, now);
        return false;
    }
    // The other counts stay: a success on one account must not clear what
    // an address did to others, nor what other addresses did to this one.
    m_perAccountAndAddress.success(pair);
    std::lock_guard lock(m_knownMutex);
    // Emptying the whole map bounds its size without tracking ages. The price is that every
    // address is unknown again until its next success, and so falls under the account-wide limit
    // meanwhile.
    if (m_knownAddresses.size() >= kMaxKnownAddresses)
        m_knownAddresses.clear();
    m_knownAddresses[pair] = now;
    return true;
}

SignedIn AccountService::login(const std::string &emailAsTyped, const std::string &password,
                               const std::string &clientAddress)
{
    const std::string email = normalizedEmail(emailAsTyped);
    auto shop = m_db.read([&](Connection &c) { return ShopRepository(c).byEmail(email); });
    if (!checkPassword(email, clientAddress, shop, password))
        throw DomainError(Failure::NotSignedIn, "Invalid e-mail or password");
    // The clock is read again because the password check takes time; the token's lifetime starts
    // here.
    const std::int64_t now = m_settings.now();
    std::string token = newToken();
    bool issued = m_db.transaction([&](Connection &c) {
        TokenRepository tokens(c);
        tokens.removeExpired(now);
        // The generation is the one read before the password check, not a current one. Reading it
        // afresh here would hide a password change made during the check.
        return tokens.insertLogin(tokenDigest(token), shop->id, shop->tokenGeneration,
                                  now + m_settings.tokenTtlMs);
    });
    if (!issued) // the password changed while it was being checked
        throw DomainError(Failure::NotSignedIn, "Invalid e-mail or password");
    // The shop is certain to be set: checkPassword cannot return true without one.
    return SignedIn{std::move(*shop), std::move(token)};
}

std::optional<Session> AccountService::session(const std::string &token)
{
    // A length no valid token needs is turned away before any digest or database work; 200 bytes
    // still pass, 201 do not.
    if (token.empty() || token.size() > 200)
        return std::nullopt;
    std::string digest = tokenDigest(token);
    auto owner = m_db.read(
        [&](Connection &c) { return TokenRepository(c).owner(digest, m_settings.now()); });
    if (!owner)
        return std::nullopt;
    return Session{std::move(owner->shop), std::move(digest), std::move(owner->loginId)};
}

std::optional<SessionRows> AccountService::sessionWith(const std::string &token,
                                                       const ShopRead &read)
{
    if (token.empty() || token.size() > 200)
        return std::nullopt;
    std::string digest = tokenDigest(token);
    auto found = m_db.read([&](Connection &c) {
        return TokenRepository(c).ownerWith(digest, m_settings.now(), read);
    });
    if (!found)
        return std::nullopt;
    return SessionRows{
        Session{std::move(found->owner.shop), std::move(digest), std::move(found->owner.loginId)},
        std::move(found->rows), found->first};
}

std::optional<Session> AccountService::sessionWith(const std::string &token, const ShopRead &read,
                                                   const ShopReadCells &fn)
{
    if (token.empty() || token.size() > 200)
        return std::nullopt;
    std::string digest = tokenDigest(token);
    auto owner = m_db.read([&](Connection &c) {
        return TokenRepository(c).ownerWith(digest, m_settings.now(), read, fn);
    });
    if (!owner)
        return std::nullopt;
    return Session{std::move(owner->shop), std::move(digest), std::move(owner->loginId)};
}

std::optional<Session>
AccountService::sessionThen(const std::string &token,
                            const std::function<void(Connection &, const Session &)> &fn)
{
    if (token.empty() || token.size() > 200)
        return std::nullopt;
    std::string digest = tokenDigest(token);
    std::optional<Session> session;
    m_db.read([&](Connection &c) {
        TokenRepository(c).ownerThen(digest, m_settings.now(), [&](TokenOwner &&owner) {
            // The digest is copied, not moved, because ownerThen was given it and is still
            // running. The session is stored before fn is called, so fn and the caller see the
            // same one.
            session = Session{std::move(owner.shop), digest, std::move(owner.loginId)};
            fn(c, *session);
        });
    });
    return session;
}

// Inserting the new token comes first because it depends on the old one. If it is refused, the
// callback returns before the old token's end is touched.
std::string AccountService::renewToken(const Session &session)
{
    const std::int64_t now = m_settings.now();
    std::string token = newToken();
    bool renewed = m_db.transaction([&](Connection &c) {
        TokenRepository tokens(c);
        if (!tokens.insertRenewal(tokenDigest(token), session.tokenDigest, now,
                                  now + m_settings.tokenTtlMs))
            return false;
        // For a renewal at 1,000,000 ms the old token is given 1,300,000 as its end. That lies
        // ahead of now, so the sweep on the next line does not take it.
        tokens.shorten(session.tokenDigest, now + kReplacedTokenGraceMs);
        tokens.removeExpired(now);
        return true;
    });
    if (!renewed) // the password changed since the request was let in
        throw DomainError(Failure::NotSignedIn, "Your login has expired. Please log in again");
    return token;
}

void AccountService::signOut(const std::string &token)
{
    if (token.empty() || token.size() > 200)
        return;
    const std::string digest = tokenDigest(token);
    m_db.transaction([&](Connection &c) {
        TokenRepository tokens(c);
        // The token is traced to its login and the login is removed, so tokens made by renewal go
        // with it.
        if (auto login = tokens.loginOf(digest))
            tokens.removeLogin(*login);
    });
}

void AccountService::changePassword(const Session &session, const std::string &oldPassword,
                                    const std::string &newPassword,
                                    const std::string &confirmPassword,
                                    const std::string &clientAddress)
{
    // A wrong current password counts as a wrong login.
    if (!checkPassword(session.shop.email, clientAddress, session.shop, oldPassword))
        throw BadRequest("The current password is not correct");
    if (newPassword.size() < kMinPasswordLength)
        throw BadRequest("Password should have minimum 8 character");
    if (newPassword != confirmPassword)
        throw BadRequest("Password not matched");
    // Hashing is slow on purpose, so it is done before the transaction opens.
    std::string hash = m_hasher.hash(newPassword);
    bool changed = m_db.transaction([&](Connection &c) {
        // The hash from the session is passed as the expected current one. Of two changes that
        // started from the same password, the second finds it replaced and changes nothing.
        if (!ShopRepository(c).setPasswordHash(session.shop.id, hash, m_settings.now(),
                                               session.shop.passwordHash))
            return false;
        // Other devices signed in with the old password must sign in again.
        TokenRepository(c).keepOnly(session.shop.id, session.tokenDigest);
        return true;
    });
    if (!changed) // another change came first
        throw BadRequest("The current password is not correct");
}

Shop AccountService::createShop(Shop shop, const std::string &password)
{
    // The address is brought into the form that login looks up; stored as typed, it might not be
    // found again.
    shop.email = normalizedEmail(shop.email);
    validateNewShop(shop);
    if (password.size() < kMinPasswordLength)
        throw BadRequest("the password needs at least 8 characters");
    shop.passwordHash = m_hasher.hash(password);
    shop.createdAt = shop.updatedAt = m_settings.now();
    shop.id = newObjectId(shop.createdAt);
    try {
        // There is no lookup for the e-mail beforehand: the database's constraint decides, which
        // also settles two creations running at once.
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
        // No expected hash is passed here, unlike in changePassword, since the old password is
        // forgotten and cannot be checked.
        shops.setPasswordHash(shop->id, hash, m_settings.now());
        TokenRepository(c).keepOnly(shop->id, "");
    });
}

} // namespace tavlo
