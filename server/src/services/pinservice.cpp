#include "services/pinservice.h"

#include "domain/errors.h"
#include "services/secrethasher.h"
#include "store/database.h"
#include "store/shoprepository.h"

namespace tavlo {
namespace {

std::string pinKey(const Shop &shop)
{
    return "pin:" + shop.id;
}

} // namespace

PinService::PinService(Database &db, SecretHasher &hasher, const Settings &settings)
    : m_db(db), m_hasher(hasher), m_settings(settings),
      m_limiter(settings.maxFailures, settings.failureWindowMs, settings.lockoutMs)
{}

bool PinService::verify(const Session &session, int pin)
{
    const Shop &shop = session.shop;
    const std::int64_t now = m_settings.now();
    m_limiter.refuseWhileLocked(pinKey(shop), now);
    if (!shop.pinHash)
        throw BadRequest("No PIN is set");
    if (m_hasher.verify(std::to_string(pin), *shop.pinHash)) {
        m_limiter.success(pinKey(shop));
        return true;
    }
    m_limiter.failure(pinKey(shop), now);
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
