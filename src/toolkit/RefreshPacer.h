// Paces redraws that follow a faster source (the live frames, about 95 a second) to the rate of
// the screen: at most one draw per refresh interval, made in the same event pass as the frame
// that asks for it, so that it joins that frame's window update instead of causing one of its
// own. A request that comes less than one interval after the last draw waits: for the next
// request that is due (the next frame), or, when none comes, for one interval after it was made.
// Every state asked for is therefore drawn within one interval, also the last one.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>

namespace varnek {

class RefreshPacer : public QObject {
    Q_OBJECT
public:
    // A little under one refresh of a 60 Hz screen (16.7 ms).
    static constexpr qint64 kIntervalNs = 16'000'000;

    // The pacer of the application, created on first use (a child of the application object).
    static RefreshPacer& Instance();

    // `draw` runs as a call posted to `client`: in this event pass when a draw is due, else
    // later as described above. A client that waits already keeps its first call (it draws its
    // newest state anyway); a client deleted meanwhile is skipped.
    void Schedule(QObject* client, std::function<void()> draw);
    // The client has drawn by itself: nothing is owed to it any more.
    void Cancel(const QObject* client);
    bool IsWaiting(const QObject* client) const;

private:
    explicit RefreshPacer(QObject* parent);
    void drawWaiting();

    struct Entry {
        QPointer<QObject> client;
        std::function<void()> draw;
    };
    QVector<Entry> waiting_;
    QVector<QPointer<QObject>> posted_;  // clients whose draw is posted in the open pass
    QElapsedTimer clock_;
    qint64 lastDrawNs_ = -kIntervalNs;  // the first request draws at once
    bool passOpen_ = false;             // draws were posted in this event pass: more join them
    QTimer timer_;                      // the last resort for a request no other one follows
};

}  // namespace varnek
