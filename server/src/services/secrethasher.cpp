#include "services/secrethasher.h"

#include "domain/errors.h"

#include <algorithm>

namespace tavlo {
namespace {

SecretHasher::Limits sane(SecretHasher::Limits l)
{
    l.running = std::max(1, l.running);
    l.waiting = std::max(0, l.waiting);
    return l;
}

DomainError busy()
{
    return DomainError(Failure::Busy, "The server is busy. Please try again in a moment.", 1000);
}

} // namespace

SecretHasher::Turn::Turn(SecretHasher &h) : m_h(h)
{
    std::unique_lock lock(h.m_mutex);
    if (h.m_running >= h.m_limits.running) {
        if (h.m_waiting >= h.m_limits.waiting)
            throw busy();
        ++h.m_waiting;
        bool got = h.m_turnFree.wait_for(lock, h.m_limits.maxWait,
                                         [&h] { return h.m_running < h.m_limits.running; });
        --h.m_waiting;
        if (!got)
            throw busy();
    }
    ++h.m_running;
    h.m_peak = std::max(h.m_peak, h.m_running);
}

SecretHasher::Turn::~Turn()
{
    {
        std::lock_guard lock(m_h.m_mutex);
        --m_h.m_running;
    }
    m_h.m_turnFree.notify_one();
}

SecretHasher::SecretHasher(HashCost cost, Limits limits) : m_cost(cost), m_limits(sane(limits)) {}

std::string SecretHasher::hash(const std::string &secret)
{
    Turn turn(*this);
    return hashSecret(secret, m_cost);
}

bool SecretHasher::verify(const std::string &secret, const std::string &hash)
{
    Turn turn(*this);
    return verifySecret(secret, hash);
}

void SecretHasher::verifyAgainstNothing(const std::string &secret)
{
    std::call_once(m_dummyOnce, [this] { m_dummyHash = hash(randomHex(16)); });
    (void)verify(secret, m_dummyHash);
}

int SecretHasher::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

int SecretHasher::peakRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

} // namespace tavlo
