// Numbers on read-only displays, written many times a second by the live loops: the text is
// replaced only when it differs, so an unchanged display neither allocates nor repaints.
#pragma once

class QLabel;
class QLineEdit;
class QProgressBar;

namespace varnek {

void ShowNumber(QLineEdit* display, int value);
void ShowNumber(QLabel* display, int value);
// A value outside the bar's range shows at the nearest end.
void ShowBar(QProgressBar* bar, int value);

}  // namespace varnek
