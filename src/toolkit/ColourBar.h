// A level bar of one solid colour (the R/G/B levels of the live displays), set many times a
// second. It is a QProgressBar (value, range and setValue as usual) that draws itself: the
// platform style's groove with a solid chunk of the colour over it, the look a
// "QProgressBar::chunk { background: ... }" style sheet gives, without the style sheet. A
// style-sheeted bar answers every style query of setValue (does the value move enough to
// repaint now?) and every paint through the style sheet's rules, Qt's slow path for styles.
//
// A plain QProgressBar repaints only when its value moves by a whole chunk of the style (9
// pixels under Fusion), so a bar creeping a few pixels at a time kept showing an older value.
// This bar asks for a paint of the pixel columns that change whenever the chunk's edge moves,
// so the newest value is on screen at the next paint.
//
// Draw() shows a value for less than setValue costs (which works out from the style whether to
// repaint at once, emits valueChanged and tells accessibility): the bar draws the value, and
// value() follows at Sync(), at any other event of the bar, or at the next ShowBar.
#pragma once

#include <QColor>
#include <QProgressBar>

namespace varnek {

class ColourBar : public QProgressBar {
    Q_OBJECT
public:
    // What the bar's style needs to draw it: the colour, and the area the current paint covers.
    struct Paint {
        QColor colour;
        QRect area;
    };

    ColourBar(const QColor& colour, int maximum, QWidget* parent = nullptr);

    QColor Colour() const { return paint_.colour; }
    // The pixel columns the chunk covers at `value` (an empty rectangle at the minimum).
    QRect ChunkRect(int value) const;

    // Shows `value` (at the nearest end when outside the range) from the next paint on;
    // value() follows at Sync().
    void Draw(int value);
    // Sets value() to the value drawn, if it is behind.
    void Sync();
    bool Behind() const { return behind_; }
    // What the bar shows.
    int Shown() const { return behind_ ? drawn_ : value(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void initStyleOption(QStyleOptionProgressBar* option) const override;

private:
    void AskForChangedColumns();

    Paint paint_;
    int drawn_ = 0;
    bool behind_ = false;  // value() is older than `drawn_`
    // Where the chunk was when last painted, or asked for since (columns of the widget).
    QRect drawnChunk_;
};

// What a bar shows: a colour bar's drawn value, any other's value.
int ShownValue(const QProgressBar* bar);

}  // namespace varnek
