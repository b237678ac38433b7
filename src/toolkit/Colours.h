// 24-bit RGB colours as the panels pass them around (0xRRGGBB, plus one value for transparent),
// and their conversion to Qt.
#pragma once

#include <QColor>

class QAbstractButton;

namespace varnek {

using Rgb = int;

inline constexpr Rgb kTransparent = 0x1000000;
inline constexpr Rgb kLightGrey = 0xE0E0E0;  // navigation buttons, idle long-operation buttons
inline constexpr Rgb kGrey = 0xC0C0C0;       // the marked navigation button
inline constexpr Rgb kRed = 0xFF0000;        // a long-operation button while it runs

// Each component 0..255 (larger values are cut to 8 bits).
constexpr Rgb MakeColor(int red, int green, int blue) {
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

// kTransparent gives Qt::transparent; any other value is read as 0xRRGGBB.
QColor ToQColor(Rgb rgb);

// Inverse of ToQColor (alpha 0 gives kTransparent).
Rgb FromQColor(const QColor& colour);

// Face colour of a push button or tool button, drawn flat and exact (also under Fusion).
// The button's style sheet belongs to this function; kTransparent gives the style's own face.
void SetButtonColor(QAbstractButton* button, Rgb rgb);
// The colour last given to SetButtonColor; kTransparent when none.
Rgb GetButtonColor(const QAbstractButton* button);

}  // namespace varnek
