// A horizontal slider with its number beside it (the POWER slider). The operator range
// (default 0..1000) bounds the slider; a value set by the program outside it is kept exactly
// (shown as its number, the handle at the nearest end) until the operator moves the handle,
// which can only choose values inside the operator range.
#pragma once

#include <QWidget>

#include "toolkit/Word.h"

class QLabel;
class QSlider;

namespace varnek {

class WordSlider : public QWidget {
    Q_OBJECT
public:
    explicit WordSlider(QWidget* parent = nullptr);

    void SetOperatorRange(Word min, Word max);
    void SetValue(Word value);
    Word GetValue() const;

    QSlider* slider() const { return slider_; }
    QLabel* number() const { return number_; }

signals:
    // The operator released the handle at a new value, or moved it by key, click or wheel.
    void committed();

private:
    void showNumber(int value);

    QSlider* slider_;
    QLabel* number_;
    int operatorMin_ = 0;
    int operatorMax_ = 1000;
    bool programmatic_ = false;
    int held_ = -1;  // a value outside the operator range set by the program; -1 when none
};

}  // namespace varnek
