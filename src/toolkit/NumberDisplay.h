// Numbers on read-only displays, written many times a second by the live loops: the text is
// replaced only when it differs, so an unchanged display neither allocates nor repaints; and a
// display can be set up to lay out and paint its numbers for less.
#pragma once

#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QString>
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
    // The digits' and minus sign's glyphs and advances in the display's font, as a line of
    // them is laid out: a number needs no shaping, so its line is theirs side by side. Built
    // once per font; not valid for a font that cannot draw them that way (another direction,
    // glyphs from several fonts), where the line edit draws its own text.
    struct GlyphTable {
        static constexpr char kCharacters[] = "0123456789-";
        bool valid = false;
        QRawFont font;
        std::array<quint32, sizeof kCharacters - 1> index{};
        std::array<qreal, sizeof kCharacters - 1> advance{};
        qreal baseline = 0;
        int ascent = 0;
    };
    const GlyphTable& Glyphs();
    // Whether the display can draw its numbers itself now (else the line edit draws its text).
    bool DrawsItself();
    // Lays the drawn number out from the glyph table when it changed since the last paint.
    void LayOut();

    QString drawn_;  // digits and a minus sign only
    GlyphTable glyphs_;
    bool glyphsBuilt_ = false;
    QGlyphRun run_;  // the drawn number
    qreal naturalWidth_ = 0;
    bool laidOut_ = false;
    bool own_ = false;     // the paint draws `drawn_`, not the line edit's text
    bool behind_ = false;  // text() is older than `drawn_`
};

// A value outside the bar's range shows at the nearest end.
void ShowBar(QProgressBar* bar, int value);

}  // namespace varnek
