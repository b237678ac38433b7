// A numeric field for one unsigned 16-bit setting. The operator range limits what can be
// typed or stepped to; a value set by the program is kept exactly, even outside that range,
// until the operator enters another one (which is then inside the operator range).
#pragma once

#include <QSpinBox>

#include "toolkit/Word.h"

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

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

private:
    void applyRange(int held);
    bool operatorMay(int value) const;

    int operatorMin_ = 0;
    int operatorMax_ = 65535;
    bool programmatic_ = false;
};

}  // namespace varnek
