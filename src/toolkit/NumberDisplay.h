// Numbers on read-only displays, written many times a second by the live loops: the text is
// replaced only when it differs, so an unchanged display neither allocates nor repaints; and
// the display's frame can be drawn from a kept picture instead of stroked on every paint.
#pragma once

class QLabel;
class QLineEdit;
class QProgressBar;

namespace varnek {

void ShowNumber(QLineEdit* display, int value);
// The display draws its panel (the base colour and the rounded frame of the platform style)
// from a picture kept per size, state and palette, pixel for pixel what the style draws: a
// display repainted with every frame no longer strokes its rounded frame each time.
void KeepFramePicture(QLineEdit* display);
void ShowNumber(QLabel* display, int value);
// A value outside the bar's range shows at the nearest end.
void ShowBar(QProgressBar* bar, int value);

}  // namespace varnek
