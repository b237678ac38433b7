// Numbers, bars, lamps and other small displays written by the live loops, many times a
// second. A write only notes the newest value of its display; the values are set together, all
// of them at once, ahead of the paints (which come after, at low priority). The expensive part
// of a write (laying the text out again) then runs in the loop's pause instead of between the
// answer and the next request, and a display written twice before it is set is set once.
//
// Unpaced (the default), the values are set at the start of the next event pass. Paced, a
// write is set in its own event pass when the last setting is at least an interval (a screen
// refresh) old; otherwise it waits for the next write that comes after the interval (whose
// values replace it), or, when none comes within the interval, for a timer one interval after
// it was written. So a loop that writes faster than the screen refreshes gets its displays set
// at most once per refresh, in the event pass of one of its own writes together with the rest
// of that write's repaint (the plots), not in a repaint of their own between two writes; the
// values on screen are never older than an interval; and every display shows the same write
// (all are set together).
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <array>
#include <chrono>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace varnek {

class Led;

class QueuedDisplays : public QObject {
    Q_OBJECT
public:
    // Sets a value on a target (the target is never null when called).
    using Setter = void (*)(QObject* target, int value);

    explicit QueuedDisplays(QObject* parent = nullptr);

    void Number(QLineEdit* display, int value);
    void Number(QLabel* display, int value);
    void Bar(QProgressBar* bar, int value);
    void Lamp(Led* led, bool on);
    // Any other display: `set(target, value)` when the values are set; one setter per target.
    void Value(QObject* target, Setter set, int value);

    // Zero: unpaced. Otherwise the shortest time between two settings; whatever is noted and
    // not yet set keeps its schedule.
    void SetPacing(std::chrono::milliseconds interval);
    std::chrono::milliseconds Pacing() const { return interval_; }

    // Sets everything noted so far, now (also done by the posted event and the timer).
    void Flush();
    int Pending() const { return count_; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        QPointer<QObject> target;
        Setter set = nullptr;
        int value = 0;
    };
    // More displays than the live loops write; a write beyond them is set at once.
    static constexpr int kCapacity = 48;

    void Note(QObject* target, Setter set, int value);
    void SetAll();
    // Whether an interval has passed since the last setting (always, unpaced).
    bool Due() const;
    // Posts the event or starts the timer, whichever the pacing asks for.
    void Schedule();

    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
    bool posted_ = false;
    std::chrono::milliseconds interval_{0};
    QBasicTimer timer_;
    QElapsedTimer sinceFlush_;  // since the last setting; invalid before the first
};

}  // namespace varnek
