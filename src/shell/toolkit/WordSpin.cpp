#include "shell/toolkit/WordSpin.h"

#include <algorithm>

namespace varnek {

WordSpin::WordSpin(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 65535);
    // Typed digits become the value on Enter or focus loss, not key by key.
    setKeyboardTracking(false);
    connect(this, &QSpinBox::valueChanged, this, [this](int) {
        if (!programmatic_) emit committed();
    });
}

void WordSpin::applyRange(int held) {
    programmatic_ = true;
    setRange(std::min(operatorMin_, held), std::max(operatorMax_, held));
    setValue(held);
    programmatic_ = false;
}

void WordSpin::SetOperatorRange(Word min, Word max) {
    operatorMin_ = std::min(min, max);
    operatorMax_ = std::max(min, max);
    applyRange(value());
}

void WordSpin::SetValue(Word value) {
    applyRange(value);
}

}  // namespace varnek
