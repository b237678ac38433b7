// Numbers on read-only displays, written many times a second by the live loops: the text is
// replaced only when it differs, so an unchanged display neither allocates nor repaints; and a
// display can be set up to lay out and paint its numbers for less.
#pragma once

#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <array>

class QLabel;
class QProgressBar;

namespace varnek {

void ShowNumber(QLineEdit* display, int value);
// Sets up a display that is written with every frame, so that each write and paint costs
// less and looks the same: its panel (the base colour and the rounded frame of the platform
// style) is drawn from a picture kept per size, state and palette, pixel for pixel what the
// style draws, instead of stroked on every paint; and its text is laid out without shaping
// (numbers need none), which is most of the cost of a setText.
void SetUpLiveNumber(QLineEdit* display);
void ShowNumber(QLabel* display, int value);

// A read-only number display for the live loops, set up as SetUpLiveNumber does. Draw() shows a
// number at the next paint for a fraction of what setText costs: the display lays the digits out
// itself when it paints and draws them where and as the line edit would, pixel for pixel, but
// the line edit's own text (text(), textChanged) follows only at Sync(), at any other event of
// the display (a click, the focus, a show, a resize) or at the next ShowNumber. Setting the line
// edit's text re-lays out the line, emits its signals and tells accessibility, with every frame,
// for numbers nobody reads until the loop ends.
class LiveNumber : public QLineEdit {
    Q_OBJECT
public:
    explicit LiveNumber(QWidget* parent = nullptr);

    // Shows `value` from the next paint on; text() follows at Sync().
    void Draw(int value);
    // Sets the line edit's text to the number drawn, if it is behind.
    void Sync();
    // Whether text() is older than the number drawn.
    bool Behind() const { return behind_; }
    // What the display shows: the number drawn, or the text when it draws none of its own.
    QString Shown() const { return own_ ? drawn_ : text(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the drawn number out when it changed since the last paint: from the glyphs of the
    // digits, or as text when it has other characters or the digits have no glyph table.
    void LayOut();
    // The digits' and minus sign's glyphs and advances in the display's font, as a line of
    // them is laid out: a number needs no shaping, so its line is theirs side by side.
    void BuildGlyphTable();

    struct GlyphTable {
        static constexpr char kCharacters[] = "0123456789-";
        bool valid = false;
        QRawFont font;
        std::array<quint32, sizeof kCharacters - 1> index{};
        std::array<qreal, sizeof kCharacters - 1> advance{};
        qreal baseline = 0;
        int ascent = 0;
    };

    QString drawn_;
    GlyphTable glyphs_;
    bool glyphsBuilt_ = false;
    QGlyphRun run_;          // the drawn number, from the glyph table
    bool useRun_ = false;    // else `layout_`
    QTextLayout layout_;
    int ascent_ = 0;
    qreal naturalWidth_ = 0;
    bool laidOut_ = false;
    bool own_ = false;     // the paint draws `drawn_`, not the line edit's text
    bool behind_ = false;  // text() is older than `drawn_`
};

// A value outside the bar's range shows at the nearest end.
void ShowBar(QProgressBar* bar, int value);

}  // namespace varnek
