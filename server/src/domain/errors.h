#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavlo {

/** What went wrong, in the terms of the server's clients (each maps to one HTTP status). */
enum class Failure {
    BadInput,        ///< the request cannot be served as sent (400)
    NotSignedIn,     ///< no login, or an unknown or expired one (401)
    NotFound,        ///< unknown, or another shop's (404)
    Conflict,        ///< it exists already (409)
    TooManyAttempts, ///< wrong passwords or PINs: wait before trying again (429)
    Busy,            ///< the server has too much of this kind of work at once (503)
};

/**
 * A failure that the client is told about. Its message is shown to the user,
 * so it never holds SQL, a path or a secret.
 */
class DomainError : public std::runtime_error
{
public:
    DomainError(Failure kind, const std::string &message, std::int64_t retryAfterMs = 0)
        : std::runtime_error(message), m_kind(kind), m_retryAfterMs(retryAfterMs)
    {}
    [[nodiscard]] Failure kind() const { return m_kind; }
    /** For TooManyAttempts and Busy: how long to wait, in milliseconds. */
    [[nodiscard]] std::int64_t retryAfterMs() const { return m_retryAfterMs; }

private:
    Failure m_kind;
    std::int64_t m_retryAfterMs;
};

/** A request that cannot be served as sent; the text goes to the client. */
class BadRequest : public DomainError
{
public:
    explicit BadRequest(const std::string &message) : DomainError(Failure::BadInput, message) {}
};

} // namespace tavlo
