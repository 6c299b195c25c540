#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavlo {

/**
 * Counts failed attempts (wrong passwords, wrong PINs) per key. After
 * maxFailures failures within window, the key is locked for lockout; while
 * locked, every attempt is refused without being checked. A success clears the
 * key. Times are milliseconds from the caller's clock, so tests need no sleep.
 *
 * The counts live in the process: with several instances behind a load
 * balancer each instance counts on its own.
 */
class AttemptLimiter
{
public:
    AttemptLimiter(int maxFailures, std::int64_t windowMs, std::int64_t lockoutMs);

    /** Milliseconds until the key may try again; 0 when it may try now. */
    [[nodiscard]] std::int64_t retryAfter(const std::string &key, std::int64_t now);
    /** Throws DomainError TooManyAttempts while the key is locked. */
    void refuseWhileLocked(const std::string &key, std::int64_t now);
    void failure(const std::string &key, std::int64_t now);
    void success(const std::string &key);

private:
    struct Entry
    {
        int failures = 0;
        std::int64_t firstFailure = 0;
        std::int64_t lockedUntil = 0;
    };
    void prune(std::int64_t now);

    int m_maxFailures;
    std::int64_t m_windowMs;
    std::int64_t m_lockoutMs;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::int64_t m_lastPrune = 0;
};

} // namespace tavlo
