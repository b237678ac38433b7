// Numbers and bars written by the live loops, many times a second. A write only notes the
// newest value of its display; the texts and bar values are set together at the start of the
// next event pass, ahead of the paints (which come after, at low priority). The expensive part
// of a write (laying the text out again) then runs in the loop's pause instead of between the
// answer and the next request, and a display written twice before the pass is set once.
// The operator sees the same: nothing is painted before the pass either way.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace varnek {

class QueuedDisplays : public QObject {
    Q_OBJECT
public:
    explicit QueuedDisplays(QObject* parent = nullptr);

    void Number(QLineEdit* display, int value);
    void Number(QLabel* display, int value);
    void Bar(QProgressBar* bar, int value);

    // Sets everything noted so far, now (also done by the posted event).
    void Flush();
    int Pending() const { return count_; }

protected:
    bool event(QEvent* event) override;

private:
    enum class Kind : unsigned char { LineEdit, Label, Bar };
    struct Entry {
        QPointer<QWidget> display;
        Kind kind = Kind::LineEdit;
        int value = 0;
    };
    // More displays than the live loops write; a write beyond them is set at once.
    static constexpr int kCapacity = 48;

    void Note(QWidget* display, Kind kind, int value);
    static void Apply(QWidget* display, Kind kind, int value);

    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
    bool posted_ = false;
};

}  // namespace varnek
