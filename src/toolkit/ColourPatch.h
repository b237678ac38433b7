// A framed patch of one colour, set many times a second by the live loops. Setting a widget's
// palette copies the palette and sends palette-change events through the widget; the patch
// keeps its colour itself and only asks for a repaint.
#pragma once

#include <QColor>
#include <QFrame>

namespace varnek {

class ColourPatch : public QFrame {
    Q_OBJECT
public:
    explicit ColourPatch(QWidget* parent = nullptr);

    // Fills the patch with `colour` from the next paint on; repaints only when it changes.
    void SetColour(const QColor& colour);
    QColor Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_ = Qt::black;
};

}  // namespace varnek
