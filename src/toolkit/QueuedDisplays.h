// Numbers, bars, lamps and other small displays written by the live loops, many times a
// second. A write only notes the newest value of its display; the values are set together, all
// of them at once, ahead of the paints (which come after, at low priority). The expensive part
// of a write (laying the text out again) then runs in the loop's pause instead of between the
// answer and the next request, and a display written twice before it is set is set once.
//
// Unpaced (the default), the values are set at the start of the next event pass. Paced, they
// are set when the application's RefreshPacer says (at most once per screen refresh, in the
// event pass of a write that is due, together with the paced plots of the same frame; a write
// no other follows is set one refresh later). So a loop that writes faster than the screen
// refreshes gets its displays set at most once per refresh, not in a repaint of their own
// between two writes; the values on screen are never older than a refresh; and every display
// and paced plot shows the same write (all are set together).
//
// Paced, a LiveNumber or ColourBar in view is drawn, not set: its text or value (what text() or
// value() return) follows at the next Flush or when the pacing ends, or at any other event of
// the display. Nothing on screen differs; a reader of the values during the loop calls Flush
// first.
//
// Paced, a display hidden in a shown window (the numbers of another view of the panel) is not
// set at the refresh: the newest value it was given waits, and is set when the display is
// shown, before it paints, or by the next Flush (the end of the loop, or whoever reads the
// displays). Laying out the text of numbers nobody sees would cost as much as of those shown.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace varnek {

class ColourBar;
class Led;
class LiveNumber;

class QueuedDisplays : public QObject {
    Q_OBJECT
public:
    // Sets a value on a target (the target is never null when called).
    using Setter = void (*)(QObject* target, int value);

    explicit QueuedDisplays(QObject* parent = nullptr);

    void Number(QLineEdit* display, int value);
    void Number(LiveNumber* display, int value);
    void Number(QLabel* display, int value);
    void Bar(QProgressBar* bar, int value);
    void Bar(ColourBar* bar, int value);
    void Lamp(Led* led, bool on);
    // Any other display: `set(target, value)` when the values are set; one setter per target.
    void Value(QObject* target, Setter set, int value);

    // Paced: set at the screen's refresh rate with the paced plots (see above).
    void SetPaced(bool paced);
    bool Paced() const { return paced_; }

    // Sets everything noted so far, now, hidden displays included.
    void Flush();
    int Pending() const { return count_; }

protected:
    bool event(QEvent* event) override;
    // A waiting hidden display is set when it is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How a display that can draw a value without setting it does so (LiveNumber, ColourBar):
    // `draw` says whether its own value is behind afterwards, `sync` sets it.
    struct Drawing;
    static const Drawing kLiveNumber;
    static const Drawing kColourBar;

    struct Entry {
        QPointer<QObject> target;
        Setter set = nullptr;
        const Drawing* drawing = nullptr;  // paced, drawn instead of set
        int value = 0;
    };
    // More displays than the live loops write; a write beyond them is set at once.
    static constexpr int kCapacity = 48;

    void Note(QObject* target, Setter set, int value, const Drawing* drawing = nullptr);
    // Sets what was noted; paced, a display hidden in a shown window waits instead.
    void SetAll();
    void SetWaiting();
    // Keeps `e`'s value for its display until it is shown (false: no room, set it now).
    bool Wait(const Entry& e);
    void StopWaiting(QObject* target);
    int WaitingIndex(const QObject* target) const;  // -1: not waiting
    // Posts the event, or asks the pacer when paced.
    void Schedule();
    // Remembers a display whose text or value is behind what it draws; SyncDrawn sets them.
    void Drawn(QObject* display, const Drawing* drawing);
    void SyncDrawn();

    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
    std::array<Entry, kCapacity> waiting_{};  // hidden displays' newest values
    int waitingCount_ = 0;
    struct DrawnEntry {
        QPointer<QObject> display;
        const Drawing* drawing = nullptr;
    };
    std::array<DrawnEntry, kCapacity> drawn_{};
    int drawnCount_ = 0;
    bool posted_ = false;
    bool paced_ = false;
};

}  // namespace varnek
