#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

/** The answer a save gave, kept under its Idempotency-Key. */
struct SavedAnswer
{
    std::string operation; // method and path: "POST /salesOrder/new"
    int status = 0;
    std::string body;
};

/** The answers of saves made with an Idempotency-Key (table saved_answers), per shop. */
class SavedAnswerRepository
{
public:
    explicit SavedAnswerRepository(Connection &c) : m_c(c) {}

    [[nodiscard]] std::optional<SavedAnswer> find(const std::string &shopId,
                                                  const std::string &key);
    /**
     * Takes the key for a save that has begun (its answer comes with
     * `settle` in the same transaction). A ConstraintError when the key is
     * taken; on PostgreSQL that waits for a transaction holding the same
     * key to end.
     */
    void claim(const std::string &shopId, const std::string &key, const std::string &operation,
               std::int64_t now);
    void settle(const std::string &shopId, const std::string &key, int status,
                const std::string &body);
    /** Forgets the answers given before `before` (ms since the epoch). */
    std::int64_t forgetBefore(std::int64_t before);

private:
    Connection &m_c;
};

} // namespace tavlo
