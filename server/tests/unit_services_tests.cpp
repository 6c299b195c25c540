// Services on their own: the attempt limiter, secrets, the hashing turns.
#include "core/crypto.h"
#include "domain/errors.h"
#include "services/attemptlimiter.h"
#include "services/secrethasher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

using namespace tavlo;
using namespace std::chrono_literals;

TEST(UnitLimiter, WaitsGrowWithEachFailureBeyondTheFreeOnes)
{
    // With these limits the third failure is the first to cost a wait: 1000 ms, then 2000, 4000,
    // and 5000 where doubling would give 8000. The test passes the time in as milliseconds, so
    // nothing has to sleep.
    AttemptLimiter limiter({3, 1000, 5000, 60'000});
    limiter.failure("a", 0);
    limiter.failure("a", 10);
    EXPECT_EQ(limiter.retryAfter("a", 20), 0) << "free failures cost nothing";
    limiter.failure("a", 20);
    EXPECT_EQ(limiter.retryAfter("a", 20), 1000) << "then a short wait";
    EXPECT_EQ(limiter.retryAfter("b", 20), 0) << "other keys are not affected";
    // The wait runs from the latest failure: 20 + 1000 = 1020, so 1 ms is left at 1019 and none at
    // 1020.
    EXPECT_EQ(limiter.retryAfter("a", 1019), 1);
    EXPECT_EQ(limiter.retryAfter("a", 1020), 0);
    // A wait that has run out does not clear the count, so the next failure doubles the wait
    // instead of starting again at 1000.
    limiter.failure("a", 1020);
    EXPECT_EQ(limiter.retryAfter("a", 1020), 2000) << "twice as long";
    limiter.failure("a", 3020);
    EXPECT_EQ(limiter.retryAfter("a", 3020), 4000);
    limiter.failure("a", 7020);
    EXPECT_EQ(limiter.retryAfter("a", 7020), 5000) << "up to the longest wait";
    try {
        limiter.refuseWhileLocked("a", 7020);
        ADD_FAILURE() << "not refused";
    } catch (const DomainError &e) {
        EXPECT_EQ(e.kind(), Failure::TooManyAttempts);
        EXPECT_EQ(e.retryAfterMs(), 5000);
        EXPECT_STREQ(e.what(), "Too many attempts. Try again in 5 seconds.");
    }

    // A key quiet for the window starts afresh.
    limiter.failure("c", 0);
    limiter.failure("c", 30'000);
    // 90001 - 30000 is 60001 ms, just over the 60000 ms window. If the earlier two still counted,
    // this third failure would start a wait.
    limiter.failure("c", 90'001);
    EXPECT_EQ(limiter.retryAfter("c", 90'001), 0);

    // A success forgets earlier failures.
    limiter.failure("d", 0);
    limiter.failure("d", 1);
    limiter.success("d");
    // Without the success in between this would be the third failure and cost 1000 ms.
    limiter.failure("d", 2);
    EXPECT_EQ(limiter.retryAfter("d", 2), 0);
}

TEST(UnitCrypto, SecretsAndIdentifiers)
{
    std::string hash = hashSecret("correct horse", HashCost::minimum());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    EXPECT_TRUE(verifySecret("correct horse", hash));
    EXPECT_FALSE(verifySecret("correct horsE", hash));
    EXPECT_FALSE(verifySecret("x", ""));

    std::string token = newToken();
    EXPECT_GE(token.size(), 40u);
    // The digest must be repeatable, so that a token can be matched against a digest kept earlier.
    EXPECT_EQ(tokenDigest(token), tokenDigest(token));
    EXPECT_NE(tokenDigest(token), token);
    EXPECT_NE(newToken(), token);

    std::set<std::string> ids;
    // All the ids are made for the same millisecond, so the time part cannot be what tells them
    // apart.
    for (int i = 0; i < 100; ++i) {
        std::string id = newObjectId(1748736000000);
        ASSERT_EQ(id.size(), 24u);
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u) << "ids are unique";
    // These times fall in seconds 1 and 2000. The ids have a fixed length and use lower-case hex,
    // so comparing them as text follows the order of time.
    EXPECT_LT(newObjectId(1000), newObjectId(2000000)) << "ids sort by creation second";
}

TEST(UnitSecretHasher, OnlyAFewHashesRunAtOnce)
{
    // At most two hashes run at once, up to 64 callers wait, and each waits at most 60 seconds.
    // Twelve threads fit in that queue, so none should be refused.
    SecretHasher hasher(HashCost::minimum(), {2, 64, 60s});
    std::vector<std::thread> threads;
    std::atomic<int> matched{0};
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&, i] {
            std::string secret = "secret " + std::to_string(i);
            if (hasher.verify(secret, hasher.hash(secret)))
                ++matched;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(matched, 12) << "every caller got its turn";
    EXPECT_GE(hasher.peakRunning(), 1);
    EXPECT_LE(hasher.peakRunning(), 2);
}

TEST(UnitSecretHasher, TooManyWaitingOrWaitingTooLongIsBusy)
{
    // One running hash, one waiting caller and a short longest wait, so that both ways of being
    // refused can be reached quickly.
    SecretHasher hasher(HashCost::minimum(), {1, 1, 200ms});
    // Gives true when the hasher refuses with Failure::Busy and false when the hash was made.
    auto busy = [&hasher] {
        try {
            (void)hasher.hash("x");
            return false;
        } catch (const DomainError &e) {
            EXPECT_EQ(e.kind(), Failure::Busy);
            EXPECT_GT(e.retryAfterMs(), 0);
            return true;
        }
    };
    {
        SecretHasher::Turn held(hasher); // the one turn is taken
        auto waiter = std::async(std::launch::async, busy);
        // The waiter must be in the queue first. Otherwise the call below could take the single
        // waiting place itself and time out, instead of being refused because the queue is full.
        while (hasher.waiting() == 0)
            std::this_thread::yield();
        EXPECT_TRUE(busy()) << "a second waiter is refused at once";
        // The turn is still held here, so the waiter can only end by running out of time.
        EXPECT_TRUE(waiter.get()) << "the waiter gave up after the longest wait";
    }
    EXPECT_FALSE(busy()) << "a free turn is taken";
}
