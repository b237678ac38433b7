#include "core/Events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace varnek {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef __linux__
// Ends a wait for events at a deadline given to the nanosecond. The main thread's event loop
// watches a timer descriptor set to the earliest deadline of the waits that are open (a wait
// may run a callback that waits in its turn); when it expires, the loop wakes as for any other
// event. One descriptor serves every wait, so a wait creates no timer object, and it ends on
// time without sleeping out the part of a millisecond that the loop's own timers cannot wait.
class DeadlineWaker : public QObject {
public:
    // The waker of the main thread, made on first use (a child of the application object);
    // null in other threads, and where no timer descriptor can be had.
    static DeadlineWaker* ForThisThread() {
        static QPointer<DeadlineWaker> waker;
        static bool unavailable = false;
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
        if (waker == nullptr && !unavailable) {
            const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            if (fd < 0)
                unavailable = true;
            else
                waker = new DeadlineWaker(fd, app);
        }
        return waker;
    }

    ~DeadlineWaker() override { ::close(fd_); }

    // Handles one batch of events, waiting for it no longer than until `deadline`.
    void WaitUntil(Clock::time_point deadline) {
        deadlines_.push_back(deadline);
        Arm();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        deadlines_.erase(std::find(deadlines_.begin(), deadlines_.end(), deadline));
        // An outer wait goes on with its own deadline. With none left the descriptor stays
        // set: an expiry that comes later wakes the loop once, for nothing, which costs less
        // than a call to clear it after every wait.
        if (!deadlines_.empty()) Arm();
    }

private:
    DeadlineWaker(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            quint64 expiries = 0;
            [[maybe_unused]] const ssize_t n = ::read(fd_, &expiries, sizeof expiries);
            expired_ = true;
        });
    }

    // Sets the descriptor to the earliest open deadline, unless it is set to that already and
    // has not expired (an expiry read by the loop may have ended another wait).
    void Arm() {
        const Clock::time_point earliest = *std::min_element(deadlines_.begin(), deadlines_.end());
        if (earliest == armed_ && !expired_) return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(earliest.time_since_epoch()).count();
        itimerspec when{};
        // steady_clock is CLOCK_MONOTONIC here; zero would disarm instead.
        when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        when.it_value.tv_nsec = std::max<long>(1, static_cast<long>(ns % 1'000'000'000));
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);  // also clears an expiry not read
        armed_ = earliest;
        expired_ = false;
    }

    int fd_;
    QSocketNotifier notifier_;
    std::vector<Clock::time_point> deadlines_;
    Clock::time_point armed_{};
    bool expired_ = true;  // nothing armed yet
};
#else
// Elsewhere every wait takes the timer path below.
class DeadlineWaker {
public:
    static DeadlineWaker* ForThisThread() { return nullptr; }
    void WaitUntil(Clock::time_point) {}
};
#endif

// The wait without a timer descriptor: a single-shot timer bounds it (processEvents with
// WaitForMoreEvents returns after the first batch of events, and the timer's event is one).
void WaitWithTimer(std::chrono::milliseconds maxWait) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(std::min<long long>(maxWait.count(), 24LL * 3600 * 1000)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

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
    if (DeadlineWaker* waker = DeadlineWaker::ForThisThread())
        waker->WaitUntil(Clock::now() + std::min<std::chrono::milliseconds>(maxWait, std::chrono::hours(24)));
    else
        WaitWithTimer(maxWait);
}

void DelayWithEvents(double seconds) {
    using namespace std::chrono;
    const Clock::time_point end =
        Clock::now() + duration_cast<Clock::duration>(duration<double>(std::max(0.0, seconds)));
    if (DeadlineWaker* waker = DeadlineWaker::ForThisThread()) {
        while (Clock::now() < end) waker->WaitUntil(end);
    } else {
        for (;;) {
            const auto left = end - Clock::now();
            if (left <= Clock::duration::zero()) break;
            // Whole milliseconds are waited out handling events; the last fraction is slept, so
            // a batch of events that ends part-way through a millisecond does not stretch the
            // pause by up to a millisecond (the live loop's 10 ms pause would grow by 5 to 10 %).
            const auto whole = duration_cast<milliseconds>(left);
            if (whole.count() >= 1)
                WaitWithTimer(whole);
            else
                QThread::usleep(static_cast<unsigned long>(duration_cast<microseconds>(left).count()));
        }
    }
    ProcessSystemEvents();
}

void Sleep(int milliseconds) {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace varnek
