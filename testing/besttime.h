// The benchmarks' timing loop: the best of a few runs, in milliseconds. The
// best run is the one least disturbed by the rest of the machine; every
// benchmark prints it beside a floor measured the same way in the same run.
#pragma once

#include <algorithm>
#include <chrono>

namespace labtest {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename F>
double bestOf(int runs, F &&f)
{
    double best = 1e100;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, millisecondsSince(t0));
    }
    return best;
}

} // namespace labtest
