/*
 * Counts failures per key and turns the count into a time until which the key is refused. A caller
 * asks refuseWhileLocked before an attempt and reports the result through failure or success;
 * stale entries are swept as failures come in. One mutex guards the map and the sweep's state.
 */
#include "services/attemptlimiter.h"

#include "domain/errors.h"

#include <algorithm>

namespace tavlo {
namespace {

// The maximum is compared with the first delay after that was corrected, so it can never be the
// smaller one.
AttemptPolicy sane(AttemptPolicy p)
{
    p.freeFailures = std::max(1, p.freeFailures);
    p.firstDelayMs = std::max<std::int64_t>(1, p.firstDelayMs);
    p.maxDelayMs = std::max(p.firstDelayMs, p.maxDelayMs);
    return p;
}

// Rounds up, so that nobody is told to return too early: 1001 ms gives "2 seconds." and 60001 ms
// gives "2 minutes."
std::string waitText(std::int64_t ms)
{
    if (ms < 60'000) {
        std::int64_t seconds = (ms + 999) / 1000;
        return std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
    }
    std::int64_t minutes = (ms + 59'999) / 60'000;
    return std::to_string(minutes) + (minutes == 1 ? " minute." : " minutes.");
}

} // namespace

AttemptLimiter::AttemptLimiter(AttemptPolicy policy) : m_policy(sane(policy)) {}

std::int64_t AttemptLimiter::retryAfter(const std::string &key, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.lockedUntil <= now)
        return 0;
    return it->second.lockedUntil - now;
}

void AttemptLimiter::refuseWhileLocked(const std::string &key, std::int64_t now)
{
    std::int64_t wait = retryAfter(key, now);
    if (wait <= 0)
        return;
    throw DomainError(Failure::TooManyAttempts, "Too many attempts. Try again in " + waitText(wait),
                      wait);
}

void AttemptLimiter::failure(const std::string &key, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    prune(now);
    Entry &e = m_entries[key];
    if (e.failures > 0 && now - e.lastFailure > m_policy.windowMs)
        e = Entry{};
    e.lastFailure = now;
    // With 5 free failures and a first delay of 1000 ms, the fifth failure gives 0 and a wait of 1
    // s, the sixth 1 and 2 s. The fifteenth would give 1024 s, which a maximum of 900 s cuts
    // short.
    int beyond = ++e.failures - m_policy.freeFailures;
    if (beyond < 0)
        return;
    // 1, 2, 4, ... times the first delay; the shift stops long before it could overflow.
    std::int64_t delay = m_policy.firstDelayMs << std::min(beyond, 30);
    e.lockedUntil = now + std::min(delay, m_policy.maxDelayMs);
}

void AttemptLimiter::success(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}

// Forgets entries that can no longer make anyone wait, so that the map stays
// small however many keys are tried.
void AttemptLimiter::prune(std::int64_t now)
{
    // A sweep runs when a window has passed since the last one or the map has reached m_pruneAt,
    // so most failures need not walk the map.
    if (now - m_lastPrune < m_policy.windowMs && m_entries.size() < m_pruneAt)
        return;
    m_lastPrune = now;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry &e = it->second;
        bool stale = e.lockedUntil <= now && now - e.lastFailure > m_policy.windowMs;
        it = stale ? m_entries.erase(it) : std::next(it);
    }
    // Entries that are all still live are not walked again until they doubled.
    m_pruneAt = std::max<std::size_t>(10000, 2 * m_entries.size());
}

} // namespace tavlo
