/*
 * Pairs a horizontal QSlider with a number label. Tracking is off, so dragging only updates the
 * label through sliderMoved, and on release valueChanged emits committed. The slider's range is
 * the operator range widened to include the value held, and values set by the program go through
 * applyRange with programmatic_ set so that they emit no committed signal.
 */
#include "shell/toolkit/WordSlider.h"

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
    // Wide enough for "65535" so the label does not resize as the number changes.
    number_->setMinimumWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("65535")));
    setFocusProxy(slider_);

    slider_->setRange(operatorMin_, operatorMax_);
    // While dragging only the number follows; the value changes on release.
    slider_->setTracking(false);
    connect(slider_, &QSlider::sliderMoved, this, &WordSlider::showNumber);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        showNumber(value);
        if (!programmatic_) emit committed();
    });
    showNumber(slider_->value());
}

void WordSlider::showNumber(int value) {
    number_->setText(QString::number(value));
}

void WordSlider::applyRange(int held) {
    programmatic_ = true;
    // Example: operator range 0..1000 and a held value of 5000 give a slider range of 0..5000, so
    // the value is shown rather than clamped.
    slider_->setRange(std::min(operatorMin_, held), std::max(operatorMax_, held));
    slider_->setValue(held);
    programmatic_ = false;
    // Shown explicitly because valueChanged is not emitted when the value does not change.
    showNumber(slider_->value());
}

void WordSlider::SetOperatorRange(Word min, Word max) {
    operatorMin_ = std::min(min, max);
    operatorMax_ = std::max(min, max);
    applyRange(slider_->value());
}

void WordSlider::SetValue(Word value) {
    applyRange(value);
}

Word WordSlider::GetValue() const {
    return static_cast<Word>(slider_->value());
}

}  // namespace varnek
