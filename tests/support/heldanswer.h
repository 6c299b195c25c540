#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <utility>

/**
 * Holds back the first answer of a scripted endpoint until `release()`, so a
 * test can make an older request answer after a newer one whatever the
 * machine's load. Call `waitIfFirst()` in the fake backend's handler; it
 * returns whether this was the held (first) request. A test that fails never
 * hangs: the hold ends after a minute, and releasing twice is harmless.
 */
struct HeldAnswer
{
    std::atomic<int> arrivals{0};
    std::promise<void> promise;
    std::shared_future<void> released = promise.get_future().share();
    bool done = false;

    bool waitIfFirst()
    {
        if (arrivals.fetch_add(1) != 0)
            return false;
        released.wait_for(std::chrono::seconds(60));
        return true;
    }
    void release()
    {
        if (!std::exchange(done, true))
            promise.set_value();
    }
};
