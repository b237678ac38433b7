/*
 * Paints the lamp as a circle with a black outline, filled with its on colour or dark grey, and
 * schedules a repaint when the state changes or a colour is set.
 */
#include "toolkit/Led.h"

#include <QPainter>
#include <algorithm>

namespace varnek {

Led::Led(QWidget* parent, Rgb onColour) : QWidget(parent), onColour_(onColour) {}

void Led::SetOn(bool on) {
    // Setting the state it already has asks for no repaint.
    if (on == on_) return;
    on_ = on;
    update();
}

void Led::SetOnColour(Rgb colour) {
    onColour_ = colour;
    update();
}

void Led::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two pixels short of the smaller side so the 1 px outline fits: a 16×16 widget gets a 14 px
    // circle at offset 1.
    const int side = std::min(width(), height()) - 2;
    const QRectF lamp((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(ShownColour()));
    painter.drawEllipse(lamp);
}

}  // namespace varnek
