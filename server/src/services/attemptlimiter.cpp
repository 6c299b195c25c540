#include "services/attemptlimiter.h"

#include "domain/errors.h"

namespace tavlo {

AttemptLimiter::AttemptLimiter(int maxFailures, std::int64_t windowMs, std::int64_t lockoutMs)
    : m_maxFailures(maxFailures > 0 ? maxFailures : 1), m_windowMs(windowMs), m_lockoutMs(lockoutMs)
{}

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
    std::int64_t minutes = (wait + 59999) / 60000;
    throw DomainError(Failure::TooManyAttempts,
                      "Too many attempts. Try again in " + std::to_string(minutes) +
                          (minutes == 1 ? " minute." : " minutes."),
                      wait);
}

void AttemptLimiter::failure(const std::string &key, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    prune(now);
    Entry &e = m_entries[key];
    if (e.failures == 0 || now - e.firstFailure > m_windowMs) {
        e.failures = 0;
        e.firstFailure = now;
    }
    if (++e.failures >= m_maxFailures) {
        e.lockedUntil = now + m_lockoutMs;
        e.failures = 0;
    }
}

void AttemptLimiter::success(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}

// Forgets entries that can no longer lock anything, so that the map stays
// small however many keys are tried.
void AttemptLimiter::prune(std::int64_t now)
{
    if (now - m_lastPrune < m_windowMs && m_entries.size() < 10000)
        return;
    m_lastPrune = now;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry &e = it->second;
        bool stale = e.lockedUntil <= now && (e.failures == 0 || now - e.firstFailure > m_windowMs);
        it = stale ? m_entries.erase(it) : std::next(it);
    }
}

} // namespace tavlo
