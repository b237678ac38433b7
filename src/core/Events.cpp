#include "core/Events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace varnek {

double Timer() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ProcessSystemEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void WaitForEvents(std::chrono::milliseconds maxWait) {
    if (maxWait.count() <= 0) {
        ProcessSystemEvents();
        return;
    }
    // A single-shot timer bounds the wait: processEvents(WaitForMoreEvents) returns after the
    // first batch of events, and the timer's event is one.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(std::min<long long>(maxWait.count(), 24LL * 3600 * 1000)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void DelayWithEvents(double seconds) {
    using namespace std::chrono;
    const double end = Timer() + seconds;
    for (;;) {
        const double left = end - Timer();
        if (left <= 0) break;
        // Whole milliseconds are waited out handling events; the last fraction is slept, so a
        // batch of events that ends part-way through a millisecond does not stretch the pause
        // by up to a millisecond (the live loop's 10 ms pause would grow by 5 to 10 %).
        const auto whole = milliseconds(static_cast<long long>(left * 1000.0));
        if (whole.count() >= 1)
            WaitForEvents(whole);
        else
            QThread::usleep(static_cast<unsigned long>(left * 1e6));
    }
    ProcessSystemEvents();
}

void Sleep(int milliseconds) {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace varnek
