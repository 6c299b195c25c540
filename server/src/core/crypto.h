#pragma once

#include <cstdint>
#include <string>

namespace tavlo {

/** Cost of the Argon2id password hash; tests use the minimum to stay fast. */
struct HashCost
{
    unsigned long long opsLimit;
    std::size_t memLimit;
    static HashCost interactive();
    static HashCost minimum();
};

/** Initialises libsodium; call once before anything else. */
void initCrypto();

/** Argon2id hash of a secret in libsodium's self-describing text form. */
[[nodiscard]] std::string hashSecret(const std::string &secret, const HashCost &cost);
/** True when secret matches the stored hash. */
[[nodiscard]] bool verifySecret(const std::string &secret, const std::string &hash);

/** Random bytes written as lowercase hex (2 characters per byte). */
[[nodiscard]] std::string randomHex(std::size_t bytes);
/** A fresh record id: 24 hex characters, time-ordered in its first 8. */
[[nodiscard]] std::string newObjectId(std::int64_t nowMs);
/** A login token (random, URL-safe). */
[[nodiscard]] std::string newToken();
/** The stored form of a token (BLAKE2b, hex): tokens are never stored as given. */
[[nodiscard]] std::string tokenDigest(const std::string &token);
/** A readable random password for generated accounts. */
[[nodiscard]] std::string newPassword();

} // namespace tavlo
