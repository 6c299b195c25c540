#include "services/pinservice.h"

#include "domain/errors.h"
#include "services/secrethasher.h"
#include "store/database.h"
#include "store/shoprepository.h"

namespace tavlo {
namespace {

// Wrong PINs count per login (one device, across its token renewals): one
// device guessing does not lock the PIN for the shop's other devices.
std::string pinKey(const Session &session)
{
    return session.shop.id + "|" + session.loginId;
}

// Signing in again gives a new login, and with it fresh tries: over all its
// logins a shop gets this many times the tries of one before every login of
// it waits too (a guesser who knows the password cannot go on for ever).
constexpr int kShopFailuresFactor = 10;

AttemptPolicy pinPolicy(const Settings &s, int freeFailures)
{
    return AttemptPolicy{freeFailures, 1000, s.lockoutMs, s.failureWindowMs};
}

} // namespace

PinService::PinService(Database &db, SecretHasher &hasher, const Settings &settings)
    : m_db(db), m_hasher(hasher), m_settings(settings),
      m_limiter(pinPolicy(settings, settings.maxFailures)),
      m_perShop(pinPolicy(settings, settings.maxFailures * kShopFailuresFactor))
{}

bool PinService::verify(const Session &session, int pin)
{
    const Shop &shop = session.shop;
    const std::int64_t now = m_settings.now();
    m_limiter.refuseWhileLocked(pinKey(session), now);
    m_perShop.refuseWhileLocked(shop.id, now);
    if (!shop.pinHash)
        throw BadRequest("No PIN is set");
    if (m_hasher.verify(std::to_string(pin), *shop.pinHash)) {
        // The shop's count stays: one device's success does not clear what others tried.
        m_limiter.success(pinKey(session));
        return true;
    }
    m_limiter.failure(pinKey(session), now);
    m_perShop.failure(shop.id, now);
    return false;
}

void PinService::set(const Session &session, int pin)
{
    if (session.shop.pinHash)
        throw DomainError(Failure::Conflict, "A PIN is set already; change it instead");
    std::string hash = m_hasher.hash(std::to_string(pin));
    bool stored = m_db.transaction([&](Connection &c) {
        return ShopRepository(c).setPinHash(session.shop.id, hash, m_settings.now(), true);
    });
    if (!stored)
        throw DomainError(Failure::Conflict, "A PIN is set already; change it instead");
}

void PinService::change(const Session &session, int oldPin, int newPin)
{
    if (!verify(session, oldPin))
        throw BadRequest("Incorrect pin");
    std::string hash = m_hasher.hash(std::to_string(newPin));
    m_db.transaction([&](Connection &c) {
        ShopRepository(c).setPinHash(session.shop.id, hash, m_settings.now());
    });
}

void PinService::remove(const Session &session, int pin)
{
    if (!verify(session, pin))
        throw BadRequest("Incorrect pin");
    m_db.transaction([&](Connection &c) {
        ShopRepository(c).setPinHash(session.shop.id, std::nullopt, m_settings.now());
    });
}

} // namespace tavlo
