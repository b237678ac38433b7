// A numeric field for one unsigned 16-bit setting. The operator range limits what can be
// typed; a value set by the program is kept exactly, the range widening to include it.
#pragma once

#include <QSpinBox>

#include "shell/toolkit/Word.h"

namespace varnek {

class WordSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit WordSpin(QWidget* parent = nullptr);

    void SetOperatorRange(Word min, Word max);
    void SetValue(Word value);
    Word GetValue() const { return static_cast<Word>(value()); }

signals:
    // The operator changed the value: Enter or leaving the field after typing, the arrows,
    // the wheel. Never emitted for SetValue or SetOperatorRange.
    void committed();

private:
    void applyRange(int held);

    int operatorMin_ = 0;
    int operatorMax_ = 65535;
    bool programmatic_ = false;
};

}  // namespace varnek
