#include "toolkit/NumberDisplay.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <cstdio>

namespace varnek {
namespace {

template <class Display>
void Show(Display* display, int value) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    const QLatin1StringView text(digits, n);
    if (display->text() != text) display->setText(text);
}

}  // namespace

void ShowNumber(QLineEdit* display, int value) { Show(display, value); }
void ShowNumber(QLabel* display, int value) { Show(display, value); }

void ShowBar(QProgressBar* bar, int value) {
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

}  // namespace varnek
