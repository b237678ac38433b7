#include "toolkit/QueuedDisplays.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimerEvent>

#include "toolkit/Led.h"
#include "toolkit/NumberDisplay.h"

namespace varnek {
namespace {

const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void SetLineEdit(QObject* o, int value) { ShowNumber(static_cast<QLineEdit*>(o), value); }
void SetLabel(QObject* o, int value) { ShowNumber(static_cast<QLabel*>(o), value); }
void SetBar(QObject* o, int value) { ShowBar(static_cast<QProgressBar*>(o), value); }
void SetLamp(QObject* o, int on) { static_cast<Led*>(o)->SetOn(on != 0); }

}  // namespace

QueuedDisplays::QueuedDisplays(QObject* parent) : QObject(parent) {}

void QueuedDisplays::Number(QLineEdit* display, int value) { Note(display, &SetLineEdit, value); }
void QueuedDisplays::Number(QLabel* display, int value) { Note(display, &SetLabel, value); }
void QueuedDisplays::Bar(QProgressBar* bar, int value) { Note(bar, &SetBar, value); }
void QueuedDisplays::Lamp(Led* led, bool on) { Note(led, &SetLamp, on ? 1 : 0); }
void QueuedDisplays::Value(QObject* target, Setter set, int value) { Note(target, set, value); }

void QueuedDisplays::Note(QObject* target, Setter set, int value) {
    for (int i = 0; i < count_; ++i) {
        Entry& e = entries_[static_cast<std::size_t>(i)];
        if (e.target == target) {
            e.value = value;
            return;
        }
    }
    if (count_ == kCapacity) {
        set(target, value);
        return;
    }
    Entry& e = entries_[static_cast<std::size_t>(count_++)];
    e.target = target;
    e.set = set;
    e.value = value;
    Schedule();
}

bool QueuedDisplays::Due() const {
    return interval_.count() == 0 || !sinceFlush_.isValid() || sinceFlush_.elapsed() >= interval_.count();
}

void QueuedDisplays::Schedule() {
    if (posted_) return;
    if (Due()) {
        timer_.stop();
        posted_ = true;
        // High priority: ahead of the window's update request, so the paint shows these
        // values together with whatever else the same write changed (the plots of a frame).
        QCoreApplication::postEvent(this, new QEvent(kFlushEvent), Qt::HighEventPriority);
    } else if (!timer_.isActive()) {
        // Too soon after the last setting: the next write that comes after the interval sets
        // these values with its own, and if none comes, the timer does, one interval after
        // these were written. Precise: a coarse timer may fire up to 5 % late.
        timer_.start(static_cast<int>(interval_.count()), Qt::PreciseTimer, this);
    }
}

void QueuedDisplays::SetPacing(std::chrono::milliseconds interval) { interval_ = interval; }

void QueuedDisplays::Flush() {
    timer_.stop();
    if (count_ == 0) return;
    sinceFlush_.start();
    SetAll();
}

void QueuedDisplays::SetAll() {
    // Entries stay in place (their guards are reused); only the count is reset.
    // Bars last: a progress bar repaints its window at once when its value moves far enough
    // (Qt's own rule), and that repaint must find every other display already set.
    const int n = count_;
    count_ = 0;
    for (const bool bars : {false, true}) {
        for (int i = 0; i < n; ++i) {
            Entry& e = entries_[static_cast<std::size_t>(i)];
            if ((e.set == &SetBar) != bars) continue;
            if (QObject* o = e.target.data()) e.set(o, e.value);
        }
    }
}

bool QueuedDisplays::event(QEvent* event) {
    if (event->type() == kFlushEvent) {
        posted_ = false;
        // Flushed meanwhile and written again: the new values keep to the pacing.
        if (Due())
            Flush();
        else if (count_ > 0)
            Schedule();
        return true;
    }
    return QObject::event(event);
}

void QueuedDisplays::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) {
        // A write that waited an interval for the next one. Its setting is not counted as
        // the last one: the next write is set at once, and the settings return to the
        // writes' own event passes (a timer of its own would repaint between two writes).
        timer_.stop();
        SetAll();
        return;
    }
    QObject::timerEvent(event);
}

}  // namespace varnek
