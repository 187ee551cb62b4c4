// Waiting on a condition, the one way the tests of every folder wait: the
// condition is asked once per round, events are processed between rounds, and
// the wait ends the moment it holds. A condition may sample (grab the screen,
// read a file, count) and keep what it saw; the test then checks that plain
// value. QTRY_* macros are kept for plain getters only: they ask their
// expression again after it first holds.
#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace labtest {

// How long a wait for one condition may take before the test gives up, the
// start and the stop of a server included: only a guard against a hang, far
// beyond what the slowest of them (the browser engine's first start on a
// loaded machine) takes.
constexpr int kWaitMs = 90000;

// Polls `condition` until it holds or `timeoutMs` have passed.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

} // namespace labtest
