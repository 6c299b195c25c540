#pragma once

#include "core/settings.h"
#include "store/database.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo {

/** The answer of a save: its status and its JSON body, as sent and as replayed. */
struct Answer
{
    int status = 200;
    std::string body;
};

/** Who asks for a save: the request's Idempotency-Key, if any, and its method and path. */
struct SaveRequest
{
    std::optional<std::string> key;
    std::string operation; // "POST /salesOrder/new"
};

/**
 * Runs a save in one transaction and makes it happen once per
 * Idempotency-Key. The key is taken inside the save's transaction and its
 * answer stored there too: a save that succeeds is remembered with its answer
 * (for at least kKeepMs), a save that fails leaves no trace, so the next try
 * runs afresh. A key seen before gives back the first answer, byte for byte,
 * and runs nothing, whatever the new body holds. Two requests with one key
 * at once: one saves, the other waits for it and gives back its answer.
 */
class SaveOnce
{
public:
    /** How long an answer is kept: two days, so a retry after a day still finds it. */
    static constexpr std::int64_t kKeepMs = 48LL * 3600 * 1000;

    SaveOnce(Database &db, const Settings &settings) : m_db(db), m_settings(settings) {}

    /**
     * `save` runs in the transaction and returns the answer. Reusing a key
     * for another operation is a Conflict.
     */
    Answer run(const std::string &shopId, const SaveRequest &request,
               const std::function<Answer(Connection &)> &save);

private:
    [[nodiscard]] std::optional<Answer> replay(const std::string &shopId,
                                               const SaveRequest &request);
    void forgetOldAnswers();

    Database &m_db;
    const Settings &m_settings;
    std::atomic<std::int64_t> m_lastSweep{0};
};

} // namespace tavlo
