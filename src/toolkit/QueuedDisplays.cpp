#include "toolkit/QueuedDisplays.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "toolkit/NumberDisplay.h"

namespace varnek {
namespace {

const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

QueuedDisplays::QueuedDisplays(QObject* parent) : QObject(parent) {}

void QueuedDisplays::Number(QLineEdit* display, int value) { Note(display, Kind::LineEdit, value); }
void QueuedDisplays::Number(QLabel* display, int value) { Note(display, Kind::Label, value); }
void QueuedDisplays::Bar(QProgressBar* bar, int value) { Note(bar, Kind::Bar, value); }

void QueuedDisplays::Note(QWidget* display, Kind kind, int value) {
    for (int i = 0; i < count_; ++i) {
        Entry& e = entries_[static_cast<std::size_t>(i)];
        if (e.display == display) {
            e.value = value;
            return;
        }
    }
    if (count_ == kCapacity) {
        Apply(display, kind, value);
        return;
    }
    Entry& e = entries_[static_cast<std::size_t>(count_++)];
    e.display = display;
    e.kind = kind;
    e.value = value;
    if (!posted_) {
        posted_ = true;
        // High priority: ahead of the window's update request, so the paint shows these values.
        QCoreApplication::postEvent(this, new QEvent(kFlushEvent), Qt::HighEventPriority);
    }
}

void QueuedDisplays::Apply(QWidget* display, Kind kind, int value) {
    switch (kind) {
        case Kind::LineEdit: ShowNumber(static_cast<QLineEdit*>(display), value); break;
        case Kind::Label: ShowNumber(static_cast<QLabel*>(display), value); break;
        case Kind::Bar: ShowBar(static_cast<QProgressBar*>(display), value); break;
    }
}

void QueuedDisplays::Flush() {
    // Entries stay in place (their guards are reused); only the count is reset.
    const int n = count_;
    count_ = 0;
    for (int i = 0; i < n; ++i) {
        Entry& e = entries_[static_cast<std::size_t>(i)];
        if (QWidget* w = e.display.data()) Apply(w, e.kind, e.value);
    }
}

bool QueuedDisplays::event(QEvent* event) {
    if (event->type() == kFlushEvent) {
        posted_ = false;
        Flush();
        return true;
    }
    return QObject::event(event);
}

}  // namespace varnek
