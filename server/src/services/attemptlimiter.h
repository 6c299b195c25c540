#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavlo {

/** When failed attempts start to cost waiting. */
struct AttemptPolicy
{
    int freeFailures = 5;             ///< failures before the first wait
    std::int64_t firstDelayMs = 1000; ///< the first wait; each further failure doubles it
    std::int64_t maxDelayMs = 15LL * 60 * 1000;
    std::int64_t windowMs = 15LL * 60 * 1000; ///< a key quiet this long starts afresh
};

/**
 * Counts failed attempts (wrong passwords, wrong PINs) per key. After the
 * free failures, each further failure makes the key wait before its next
 * attempt: first firstDelayMs, then twice as long each time, up to
 * maxDelayMs. While it waits every attempt is refused without being checked
 * (no hash is computed). A success clears the key; so does a quiet window.
 * Times are milliseconds from the caller's clock, so tests need no sleep.
 *
 * The counts live in the process: with several instances behind a load
 * balancer each instance counts on its own.
 */
class AttemptLimiter
{
public:
    explicit AttemptLimiter(AttemptPolicy policy);

    /** Milliseconds until the key may try again; 0 when it may try now. */
    [[nodiscard]] std::int64_t retryAfter(const std::string &key, std::int64_t now);
    /** Throws DomainError TooManyAttempts while the key must wait. */
    void refuseWhileLocked(const std::string &key, std::int64_t now);
    void failure(const std::string &key, std::int64_t now);
    void success(const std::string &key);

private:
    struct Entry
    {
        int failures = 0;
        std::int64_t lastFailure = 0;
        std::int64_t lockedUntil = 0;
    };
    void prune(std::int64_t now);

    const AttemptPolicy m_policy;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::int64_t m_lastPrune = 0;
    std::size_t m_pruneAt = 10000;
};

} // namespace tavlo
