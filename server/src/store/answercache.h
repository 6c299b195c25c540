#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavlo {

class Connection;

/**
 * Answers (JSON text) one connection made, each kept under its key while the
 * database it read is unchanged: every answer is tagged with the data
 * version read in the snapshot it was made in, and a different version
 * drops them all. A few entries and a bound on their size, least recently
 * used out first. Not thread-safe: a connection serves one caller at a time.
 *
 * Never holds anything about logins: the caller checks the login in the same
 * snapshot before it asks (see keptAnswer()).
 */
class AnswerCache
{
public:
    struct Limits
    {
        std::size_t entries = 8;
        std::size_t bytes = 512 * 1024; // all entries' texts together
    };

    explicit AnswerCache(Limits limits) : m_limits(limits) {}

    /** The text kept under key for this data version; null when there is none. */
    [[nodiscard]] const std::string *find(const std::string &key, std::uint32_t version);
    /** Keeps text under key, made at this data version (too large a text is not kept). */
    void put(std::string key, std::uint32_t version, std::string text);

private:
    struct Entry
    {
        std::string key;
        std::string text;
    };
    void changeVersion(std::uint32_t version);

    Limits m_limits;
    std::uint32_t m_version = 0;
    std::size_t m_bytes = 0;
    std::vector<Entry> m_entries; // most recently used first
};

/**
 * The answer under key: the one the connection kept, when the database is
 * what it was when that one was made, else make()'s, kept for next time.
 * Call it inside the read transaction of the request's login check (while
 * the check's statement is open), and read in make() on the same
 * connection: the check, the data version and the answer then all belong to
 * one snapshot. A connection without a cache or data version (PostgreSQL)
 * always makes the answer.
 */
[[nodiscard]] std::string keptAnswer(Connection &c, const std::string &key,
                                     const std::function<std::string()> &make);

} // namespace tavlo
