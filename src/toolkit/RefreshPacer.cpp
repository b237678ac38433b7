#include "toolkit/RefreshPacer.h"

#include <QCoreApplication>
#include <algorithm>

namespace varnek {

RefreshPacer& RefreshPacer::Instance() {
    static QPointer<RefreshPacer> pacer;
    if (pacer == nullptr) pacer = new RefreshPacer(QCoreApplication::instance());
    return *pacer;
}

RefreshPacer::RefreshPacer(QObject* parent) : QObject(parent) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RefreshPacer::drawWaiting);
}

void RefreshPacer::Schedule(QObject* client, std::function<void()> draw) {
    if (passOpen_ && posted_.contains(client)) return;  // its posted draw comes after this
    if (!IsWaiting(client)) waiting_.append(Entry{client, std::move(draw)});
    if (passOpen_ || clock_.nsecsElapsed() - lastDrawNs_ >= kIntervalNs) {
        drawWaiting();
    } else if (!timer_.isActive()) {
        timer_.start(static_cast<int>(kIntervalNs / 1'000'000));
    }
}

void RefreshPacer::Cancel(const QObject* client) {
    waiting_.removeIf([client](const Entry& e) { return e.client == client; });
    if (waiting_.isEmpty()) timer_.stop();
}

bool RefreshPacer::IsWaiting(const QObject* client) const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [client](const Entry& e) { return e.client == client; });
}

void RefreshPacer::drawWaiting() {
    timer_.stop();
    if (waiting_.isEmpty()) return;
    lastDrawNs_ = clock_.nsecsElapsed();
    if (!passOpen_) {
        // Requests made until the posted calls run (the rest of this frame's work) draw in the
        // same pass: the plots of one frame are drawn together.
        passOpen_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                passOpen_ = false;
                posted_.clear();
            },
            Qt::QueuedConnection);
    }
    // Each draw is a call posted to its client: a client deleted meanwhile is skipped, and
    // each draw is an event of its own client.
    const QVector<Entry> due = std::exchange(waiting_, {});
    for (const Entry& e : due) {
        if (e.client == nullptr) continue;
        posted_.append(e.client);
        QMetaObject::invokeMethod(e.client, e.draw, Qt::QueuedConnection);
    }
}

}  // namespace varnek
