#include "toolkit/ColourPatch.h"

#include <QPainter>

namespace varnek {

ColourPatch::ColourPatch(QWidget* parent) : QFrame(parent) {
    // Opaque: the colour fills it, frame included, as a filled background would.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColourPatch::SetColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void ColourPatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
    drawFrame(&p);
}

}  // namespace varnek
