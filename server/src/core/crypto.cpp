/*
 * Wraps libsodium for password hashes, random ids, login tokens and generated passwords.
 * initCrypto must succeed before the other functions are used. Passwords go through the slow,
 * salted hashSecret and verifySecret, while tokens, which are long and random already, get a fast
 * digest. Binary results leave through toHex, except the token itself, which is base64. No state
 * is kept here beyond libsodium's own.
 */
#include "core/crypto.h"

#include <sodium.h>

#include <stdexcept>

namespace tavlo {

HashCost HashCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::minimum()
{
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

void initCrypto()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // an error and a second call does no harm.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to initialise");
}

std::string hashSecret(const std::string &secret, const HashCost &cost)
{
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so the same secret gives a different text every time; compare
    // with verifySecret, never with ==. The text holds the salt and cost.
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verifySecret(const std::string &secret, const std::string &hash)
{
    // STRBYTES counts the ending zero, so a text this long cannot have come from hashSecret.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    // Salt and cost are read from the hash, so older hashes still verify after the configured cost
    // changes.
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

static std::string toHex(const unsigned char *p, std::size_t n)
{
    // sodium_bin2hex also writes an ending zero, hence the extra byte, which is then removed.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.pop_back();
    return out;
}

std::string randomHex(std::size_t bytes)
{
    std::string buf(bytes, '\0');
    randombytes_buf(buf.data(), bytes);
    return toHex(reinterpret_cast<const unsigned char *>(buf.data()), bytes);
}

std::string newObjectId(std::int64_t nowMs)
{
    unsigned char id[12];
    // Seconds go in with the highest byte first, so ids sort by time as text: 1700000000000 ms
    // gives ids starting with 6553f100. Within one second the order is random.
    auto secs = static_cast<std::uint32_t>(nowMs / 1000);
    id[0] = static_cast<unsigned char>(secs >> 24);
    id[1] = static_cast<unsigned char>(secs >> 16);
    id[2] = static_cast<unsigned char>(secs >> 8);
    id[3] = static_cast<unsigned char>(secs);
    randombytes_buf(id + 4, 8);
    return toHex(id, sizeof id);
}

std::string newToken()
{
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 bytes become 43 characters without padding; the macro adds room for the ending zero.
    char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

std::string tokenDigest(const std::string &token)
{
    unsigned char out[32];
    // No key and no salt, so a token always gives the same digest and can be found by it.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(token.data()),
                       token.size(), nullptr, 0);
    return toHex(out, sizeof out);
}

std::string newPassword()
{
    // 16 characters from an alphabet without look-alikes: about 90 bits.
    static constexpr char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    // randombytes_uniform favours no letter, as a plain remainder would. The minus 1 keeps the
    // array's ending zero out of the draw.
    for (int i = 0; i < 16; ++i)
        out += alphabet[randombytes_uniform(sizeof alphabet - 1)];
    return out;
}

} // namespace tavlo
