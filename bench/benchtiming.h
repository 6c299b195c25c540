#pragma once

// Repeated timing of one operation for the document benchmarks: at most
// `runs` runs and `seconds` seconds, reported as median, 90th percentile and
// fastest run, with the size of what the last run made.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace tavlo::bench {

struct Figures
{
    double median = 0;
    double p90 = 0;
    double min = 0;
    int runs = 0;
    qint64 bytes = 0;
};

/** Runs `once` (which returns the bytes it made) until `runs` runs or `seconds` have passed. */
inline Figures measure(int runs, int seconds, const std::function<qint64()> &once)
{
    std::vector<double> ms;
    QElapsedTimer total;
    total.start();
    qint64 bytes = 0;
    while (static_cast<int>(ms.size()) < runs && total.elapsed() < seconds * 1000LL) {
        QElapsedTimer timer;
        timer.start();
        bytes = once();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.runs = static_cast<int>(ms.size());
    f.median = ms[ms.size() / 2];
    f.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    f.min = ms.front();
    f.bytes = bytes;
    return f;
}

} // namespace tavlo::bench
