#include "toolkit/QueuedDisplays.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include "toolkit/ColourBar.h"
#include "toolkit/Led.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/RefreshPacer.h"

namespace varnek {
namespace {

const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void SetLineEdit(QObject* o, int value) { ShowNumber(static_cast<QLineEdit*>(o), value); }
void SetLabel(QObject* o, int value) { ShowNumber(static_cast<QLabel*>(o), value); }
void SetBar(QObject* o, int value) { ShowBar(static_cast<QProgressBar*>(o), value); }
void SetLamp(QObject* o, int on) { static_cast<Led*>(o)->SetOn(on != 0); }

// Draws `value` on a display of type T and says whether its own value is now behind.
template <class T>
bool DrawOn(QObject* o, int value) {
    auto* d = static_cast<T*>(o);
    d->Draw(value);
    return d->Behind();
}
template <class T>
void SyncOf(QObject* o) {
    static_cast<T*>(o)->Sync();
}

// While the values are set: holds back the window repaints that a setter runs at once (a
// progress bar repaints its window when its value moves far or reaches an end, Qt's own rule),
// and asks for them, after the last value, as an ordinary update does. No paint then shows
// some of the values set and others not yet, also among the bars.
class HeldRepaints : public QObject {
public:
    HeldRepaints() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldRepaints() override {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QObject>& window : held_)
            if (window) QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || !target->isWidgetType()) return false;
        if (!held_.contains(target)) held_.append(target);
        return true;
    }

private:
    QList<QPointer<QObject>> held_;
};

}  // namespace

struct QueuedDisplays::Drawing {
    bool (*draw)(QObject* display, int value);
    void (*sync)(QObject* display);
};
const QueuedDisplays::Drawing QueuedDisplays::kLiveNumber{&DrawOn<LiveNumber>, &SyncOf<LiveNumber>};
const QueuedDisplays::Drawing QueuedDisplays::kColourBar{&DrawOn<ColourBar>, &SyncOf<ColourBar>};

QueuedDisplays::QueuedDisplays(QObject* parent) : QObject(parent) {}

void QueuedDisplays::Number(QLineEdit* display, int value) { Note(display, &SetLineEdit, value); }
void QueuedDisplays::Number(LiveNumber* display, int value) { Note(display, &SetLineEdit, value, &kLiveNumber); }
void QueuedDisplays::Number(QLabel* display, int value) { Note(display, &SetLabel, value); }
void QueuedDisplays::Bar(QProgressBar* bar, int value) { Note(bar, &SetBar, value); }
void QueuedDisplays::Bar(ColourBar* bar, int value) { Note(bar, &SetBar, value, &kColourBar); }
void QueuedDisplays::Lamp(Led* led, bool on) { Note(led, &SetLamp, on ? 1 : 0); }
void QueuedDisplays::Value(QObject* target, Setter set, int value) { Note(target, set, value); }

void QueuedDisplays::Note(QObject* target, Setter set, int value, const Drawing* drawing) {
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
    e.drawing = drawing;
    e.value = value;
    Schedule();
}

void QueuedDisplays::Schedule() {
    if (paced_) {
        // Set in the same event pass as the paced plots of the same frame, at most once per
        // screen refresh (the pacer's calls run ahead of the window's update request, which is
        // posted at low priority).
        RefreshPacer::Instance().Schedule(this, [this] {
            if (count_ > 0) SetAll();
        });
        return;
    }
    if (posted_) return;
    posted_ = true;
    // High priority: ahead of the window's update request, so the paint shows these values
    // together with whatever else the same write changed.
    QCoreApplication::postEvent(this, new QEvent(kFlushEvent), Qt::HighEventPriority);
}

void QueuedDisplays::SetPaced(bool paced) {
    paced_ = paced;
    if (paced) return;
    RefreshPacer::Instance().Cancel(this);
    if (waitingCount_ > 0) SetWaiting();  // unpaced, nothing waits
    SyncDrawn();                          // nor lags
}

void QueuedDisplays::Flush() {
    if (count_ > 0) SetAll();
    if (waitingCount_ > 0) SetWaiting();
    SyncDrawn();
}

void QueuedDisplays::Drawn(QObject* display, const Drawing* drawing) {
    for (int i = 0; i < drawnCount_; ++i)
        if (drawn_[static_cast<std::size_t>(i)].display.data() == display) return;
    if (drawnCount_ == kCapacity) {
        drawing->sync(display);  // no room to remember it: set it now
        return;
    }
    drawn_[static_cast<std::size_t>(drawnCount_++)] = {display, drawing};
}

void QueuedDisplays::SyncDrawn() {
    for (int i = 0; i < drawnCount_; ++i) {
        DrawnEntry& d = drawn_[static_cast<std::size_t>(i)];
        if (QObject* o = d.display.data()) d.drawing->sync(o);
        d.display = nullptr;
    }
    drawnCount_ = 0;
}

namespace {

// Hidden among shown widgets: the numbers of another view, not a window that is closed (whose
// displays are set as ever).
bool HiddenInShownWindow(QObject* target) {
    if (!target->isWidgetType()) return false;
    const auto* w = static_cast<QWidget*>(target);
    return !w->isVisible() && w->window()->isVisible();
}

}  // namespace

int QueuedDisplays::WaitingIndex(const QObject* target) const {
    for (int i = 0; i < waitingCount_; ++i)
        if (waiting_[static_cast<std::size_t>(i)].target == target) return i;
    return -1;
}

bool QueuedDisplays::Wait(const Entry& e) {
    if (const int i = WaitingIndex(e.target); i >= 0) {
        waiting_[static_cast<std::size_t>(i)].value = e.value;
        return true;
    }
    if (waitingCount_ == kCapacity) return false;
    waiting_[static_cast<std::size_t>(waitingCount_++)] = e;
    e.target->installEventFilter(this);
    return true;
}

void QueuedDisplays::StopWaiting(QObject* target) {
    const int i = WaitingIndex(target);
    if (i < 0) return;
    target->removeEventFilter(this);
    waiting_[static_cast<std::size_t>(i)] = waiting_[static_cast<std::size_t>(--waitingCount_)];
    waiting_[static_cast<std::size_t>(waitingCount_)].target = nullptr;
}

void QueuedDisplays::SetWaiting() {
    const int n = waitingCount_;
    waitingCount_ = 0;
    const HeldRepaints held;
    for (int i = 0; i < n; ++i) {
        Entry& e = waiting_[static_cast<std::size_t>(i)];
        if (QObject* o = e.target.data()) {
            o->removeEventFilter(this);
            e.set(o, e.value);
        }
        e.target = nullptr;
    }
}

bool QueuedDisplays::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show) return false;
    const int i = WaitingIndex(watched);
    if (i < 0) return false;
    const Entry e = waiting_[static_cast<std::size_t>(i)];
    StopWaiting(watched);
    e.set(watched, e.value);
    return false;
}

void QueuedDisplays::SetAll() {
    // Entries stay in place (their guards are reused); only the count is reset.
    // Bars last, and no window repaint until all are set: a progress bar repaints its window at
    // once when its value moves far enough (Qt's own rule).
    const int n = count_;
    count_ = 0;
    const HeldRepaints held;
    for (const bool bars : {false, true}) {
        for (int i = 0; i < n; ++i) {
            Entry& e = entries_[static_cast<std::size_t>(i)];
            if ((e.set == &SetBar) != bars) continue;
            QObject* o = e.target.data();
            if (o == nullptr) continue;
            if (paced_ && HiddenInShownWindow(o) && Wait(e)) continue;
            if (waitingCount_ > 0) StopWaiting(o);  // a value that waited is older
            if (paced_ && e.drawing != nullptr) {
                if (e.drawing->draw(o, e.value)) Drawn(o, e.drawing);
                continue;
            }
            e.set(o, e.value);
        }
    }
}

bool QueuedDisplays::event(QEvent* event) {
    if (event->type() == kFlushEvent) {
        posted_ = false;
        // Paced meanwhile: the values keep to the pacing.
        if (paced_)
            Schedule();
        else if (count_ > 0)
            SetAll();
        return true;
    }
    return QObject::event(event);
}

}  // namespace varnek
