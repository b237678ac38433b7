#include "toolkit/WordSpin.h"

#include <algorithm>

namespace varnek {

WordSpin::WordSpin(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 65535);
    // Typed digits become the value on Enter or focus loss, not key by key.
    setKeyboardTracking(false);
    connect(this, &QSpinBox::valueChanged, this, [this](int value) {
        if (programmatic_) return;
        applyRange(value);  // an operator value is inside the operator range: narrow back to it
        emit committed();
    });
}

bool WordSpin::operatorMay(int value) const {
    // Inside the operator range, or the unusual value the program set and the field holds.
    return (value >= operatorMin_ && value <= operatorMax_) || value == this->value();
}

QValidator::State WordSpin::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Acceptable) return state;
    const int typed = valueFromText(input);
    if (operatorMay(typed)) return state;
    // Digits that may still grow into an allowed value stay; others are refused as typed.
    return typed < operatorMin_ ? QValidator::Intermediate : QValidator::Invalid;
}

void WordSpin::stepBy(int steps) {
    // From an unusual value the first step toward the operator range lands on its nearest end;
    // a step away from it does nothing.
    const int from = value();
    int to = std::clamp(from + steps, operatorMin_, operatorMax_);
    if (from > operatorMax_) to = steps < 0 ? operatorMax_ : from;
    if (from < operatorMin_) to = steps > 0 ? operatorMin_ : from;
    if (to != from) setValue(to);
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
