/*
 * Pairs a QSlider bounded by the operator range with a label showing the number. held_ keeps a
 * program-set value outside that range while the handle sits clamped at the nearest end, and
 * GetValue prefers held_. programmatic_ is raised around the code's own setRange and setValue
 * calls, so valueChanged only reacts to operator moves; those moves clear held_ and emit
 * committed.
 */
#include "toolkit/WordSlider.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>

namespace varnek {

WordSlider::WordSlider(QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal, this)), number_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider_, 1);
    layout->addWidget(number_);
    number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the largest word, so the layout does not shift as the number changes.
    number_->setMinimumWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("65535")));
    setFocusProxy(slider_);

    slider_->setRange(operatorMin_, operatorMax_);
    // While dragging only the number follows; the value changes on release.
    slider_->setTracking(false);
    connect(slider_, &QSlider::sliderMoved, this, &WordSlider::showNumber);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (programmatic_) return;
        held_ = -1;
        showNumber(value);
        emit committed();
    });
    showNumber(slider_->value());
}

void WordSlider::showNumber(int value) {
    number_->setText(QString::number(value));
}

void WordSlider::SetOperatorRange(Word min, Word max) {
    const Word value = GetValue();
    operatorMin_ = std::min(min, max);
    operatorMax_ = std::max(min, max);
    // setRange may clamp and change the slider value, which must not count as an operator move.
    programmatic_ = true;
    slider_->setRange(operatorMin_, operatorMax_);
    programmatic_ = false;
    // Re-applies the saved value: holding 1500 under 0..1000, a new range of 0..2000 puts the
    // handle at 1500 and clears held_.
    SetValue(value);
}

void WordSlider::SetValue(Word value) {
    const int v = value;
    // Example: range 0..1000 and SetValue(1500) give held_ 1500, the handle at 1000 and the label
    // 1500.
    held_ = (v < operatorMin_ || v > operatorMax_) ? v : -1;
    programmatic_ = true;
    slider_->setValue(std::clamp(v, operatorMin_, operatorMax_));
    programmatic_ = false;
    showNumber(v);
}

Word WordSlider::GetValue() const {
    return static_cast<Word>(held_ >= 0 ? held_ : slider_->value());
}

}  // namespace varnek
