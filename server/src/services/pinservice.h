#pragma once

#include "core/settings.h"
#include "services/accountservice.h"
#include "services/attemptlimiter.h"

namespace tavlo {

class Database;
class SecretHasher;

/**
 * The shop's six-digit PIN, kept as a hash. Wrong PINs are counted per
 * login, with growing waits like wrong passwords, and per shop over all its
 * logins at ten times the count. Failures are DomainErrors.
 */
class PinService
{
public:
    PinService(Database &db, SecretHasher &hasher, const Settings &settings);

    /** True when pin is the shop's PIN; BadInput when no PIN is set. */
    [[nodiscard]] bool verify(const Session &session, int pin);
    /** Sets the first PIN; Conflict when one exists. */
    void set(const Session &session, int pin);
    /** BadInput "Incorrect pin" when oldPin is wrong. */
    void change(const Session &session, int oldPin, int newPin);
    /** BadInput "Incorrect pin" when pin is wrong. */
    void remove(const Session &session, int pin);

private:
    Database &m_db;
    SecretHasher &m_hasher;
    const Settings &m_settings;
    AttemptLimiter m_limiter; // per login
    AttemptLimiter m_perShop; // over every login of the shop
};

} // namespace tavlo
