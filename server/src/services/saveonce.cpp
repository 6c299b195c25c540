#include "services/saveonce.h"

#include "domain/errors.h"
#include "store/savedanswerrepository.h"

namespace tavlo {
namespace {

/** How often old answers are swept away. */
constexpr std::int64_t kSweepEveryMs = 10LL * 60 * 1000;

} // namespace

std::optional<Answer> SaveOnce::replay(const std::string &shopId, const SaveRequest &request)
{
    auto stored = m_db.read(
        [&](Connection &c) { return SavedAnswerRepository(c).find(shopId, *request.key); });
    if (!stored || stored->status == 0)
        return std::nullopt;
    if (stored->operation != request.operation)
        throw DomainError(Failure::Conflict, "This Idempotency-Key was used for another request");
    return Answer{stored->status, stored->body};
}

Answer SaveOnce::run(const std::string &shopId, const SaveRequest &request,
                     const std::function<Answer(Connection &)> &save)
{
    forgetOldAnswers();
    // A key seen before fails to be taken, and its answer is read then: a
    // save costs no look-up beforehand.
    try {
        return m_db.transaction([&](Connection &c) {
            if (request.key)
                SavedAnswerRepository(c).claim(shopId, *request.key, request.operation,
                                               m_settings.now());
            Answer answer = save(c);
            if (request.key)
                SavedAnswerRepository(c).settle(shopId, *request.key, answer.status, answer.body);
            return answer;
        });
    } catch (const ConstraintError &) {
        // The key was taken: by an earlier save, or by one that ran meanwhile.
        if (request.key) {
            if (auto answer = replay(shopId, request))
                return *answer;
        }
        throw;
    }
}

void SaveOnce::forgetOldAnswers()
{
    const std::int64_t now = m_settings.now();
    std::int64_t last = m_lastSweep.load();
    if (now - last < kSweepEveryMs || !m_lastSweep.compare_exchange_strong(last, now))
        return;
    m_db.transaction([&](Connection &c) { SavedAnswerRepository(c).forgetBefore(now - kKeepMs); });
}

} // namespace tavlo
