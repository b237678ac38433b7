// A horizontal slider with its number beside it (the POWER slider). The operator range
// (default 0..1000) bounds the slider; a value set by the program is kept exactly, the range
// widening to include it.
#pragma once

#include <QWidget>

#include "shell/toolkit/Word.h"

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
    void applyRange(int held);
    void showNumber(int value);

    QSlider* slider_;
    QLabel* number_;
    int operatorMin_ = 0;
    int operatorMax_ = 1000;
    bool programmatic_ = false;
};

}  // namespace varnek
