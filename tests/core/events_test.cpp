// The waits of the polling loops: they handle events while they wait, end at their time (not
// before it), and a wait started by a callback inside another one leaves the outer wait its own
// end, whichever of the two ends first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

#include "core/Events.h"

namespace varnek {
namespace {

// A last resort against a wait that has lost its end: an event after `ms`, so that a faulty
// wait ends (late, and the test fails) instead of hanging.
void GuardAfter(int ms) { QTimer::singleShot(ms, [] {}); }

double MsSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

TEST(EventsTest, DelayHandlesEventsMeanwhileAndEndsAtItsTime) {
    bool timerRan = false;
    bool postedRan = false;
    QTimer::singleShot(2, [&] { timerRan = true; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { postedRan = true; }, Qt::QueuedConnection);
    GuardAfter(3000);
    QElapsedTimer t;
    t.start();
    DelayWithEvents(0.02);
    const double ms = MsSince(t);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(postedRan);
    EXPECT_GE(ms, 20.0);
    EXPECT_LT(ms, 1000.0);

    // A pause of a fraction of a millisecond is kept as well, and none at all returns.
    t.restart();
    DelayWithEvents(0.0004);
    EXPECT_GE(MsSince(t), 0.4);
    t.restart();
    DelayWithEvents(0);
    DelayWithEvents(-1);
    EXPECT_LT(MsSince(t), 1000.0);
}

TEST(EventsTest, NestedWaitsEachEndAtTheirOwnTime) {
    struct Case {
        const char* name;
        double outer;
        double inner;
    };
    // The inner wait (started 5 ms into the outer one) ends first, or only after the outer
    // one's end has passed.
    for (const Case& c : {Case{"inner ends first", 0.2, 0.01}, Case{"inner ends last", 0.02, 0.05}}) {
        SCOPED_TRACE(c.name);
        QElapsedTimer t;
        double innerMs = -1;
        double innerEndedAt = -1;
        QTimer::singleShot(5, [&] {
            QElapsedTimer inner;
            inner.start();
            DelayWithEvents(c.inner);
            innerMs = MsSince(inner);
            innerEndedAt = MsSince(t);
        });
        GuardAfter(3000);
        t.start();
        DelayWithEvents(c.outer);
        const double outerMs = MsSince(t);
        ASSERT_GE(innerMs, 0) << "the inner wait did not run inside the outer one";
        EXPECT_GE(innerMs, c.inner * 1000);
        EXPECT_GE(outerMs, std::max(c.outer * 1000, 5 + c.inner * 1000));
        EXPECT_LT(outerMs, 1000.0);
        if (c.inner < c.outer) EXPECT_LT(innerEndedAt, c.outer * 1000) << "the inner wait waited for the outer one";
    }
}

TEST(EventsTest, WaitForEventsReturnsWithTheFirstEventOrAtItsLimit) {
    bool ran = false;
    QTimer::singleShot(10, [&] { ran = true; });
    GuardAfter(3000);
    QElapsedTimer t;
    t.start();
    while (!ran && MsSince(t) < 2000) WaitForEvents(std::chrono::seconds(5));
    EXPECT_TRUE(ran);
    EXPECT_LT(MsSince(t), 1000.0);

    // Nothing else to come: each wait ends at its limit (or earlier with a stray event).
    t.restart();
    for (int i = 0; i < 5; ++i) WaitForEvents(std::chrono::milliseconds(4));
    EXPECT_LT(MsSince(t), 1000.0);
}

}  // namespace
}  // namespace varnek
