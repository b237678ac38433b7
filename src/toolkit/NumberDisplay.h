// Numbers on read-only displays, written many times a second by the live loops: the text is
// replaced only when it differs, so an unchanged display neither allocates nor repaints; and a
// display can be set up to lay out and paint its numbers for less.
#pragma once

class QLabel;
class QLineEdit;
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
// A value outside the bar's range shows at the nearest end.
void ShowBar(QProgressBar* bar, int value);

}  // namespace varnek
