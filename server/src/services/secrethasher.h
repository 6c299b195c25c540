#pragma once

#include "core/crypto.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace tavlo {

/**
 * Password and PIN hashing. An Argon2id hash is memory-hard (64 MiB each at
 * the default cost), so only a few run at once; the others wait their turn,
 * and when too many already wait, the request is refused as busy (Failure::Busy).
 * A burst of logins can thus neither take the machine's memory nor hold
 * every worker thread.
 */
class SecretHasher
{
public:
    struct Limits
    {
        int running = 2;                           ///< hashes computed at once
        int waiting = 8;                           ///< requests waiting for a turn
        std::chrono::milliseconds maxWait{10'000}; ///< longest wait for a turn
    };

    SecretHasher(HashCost cost, Limits limits);
    SecretHasher(const SecretHasher &) = delete;
    SecretHasher &operator=(const SecretHasher &) = delete;

    [[nodiscard]] std::string hash(const std::string &secret);
    [[nodiscard]] bool verify(const std::string &secret, const std::string &hash);
    /**
     * Takes as long as a verification, for an account that does not exist:
     * an unknown e-mail must not answer faster than a wrong password.
     */
    void verifyAgainstNothing(const std::string &secret);

    /**
     * One hash's turn: taken on construction (waiting for it, or refused as
     * busy), given back on destruction. hash() and verify() take their own.
     */
    class Turn
    {
    public:
        explicit Turn(SecretHasher &hasher);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        SecretHasher &m_h;
    };

    /** Callers waiting for a turn now. */
    [[nodiscard]] int waiting() const;
    /** The most hashes that ever ran at once. */
    [[nodiscard]] int peakRunning() const;

private:
    const HashCost m_cost;
    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_turnFree;
    int m_running = 0;
    int m_waiting = 0;
    int m_peak = 0;
    std::once_flag m_dummyOnce;
    std::string m_dummyHash;
};

} // namespace tavlo
