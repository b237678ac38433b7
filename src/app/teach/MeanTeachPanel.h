// TEACHP: the mean-value teach panel, a window of its own. Up to 100 captured live frames
// (red, green, blue, pair, intensity) in a grid, their mean, how far they scatter around it,
// and the choice of tolerances with which the mean is taught into a teach-table row.
#pragma once

#include <QWidget>
#include <array>

#include "toolkit/Word.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek {

class ValueRing;
class WordSpin;
class WordTable;

class MeanTeachPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptureRows = 100;
    static constexpr int kColumns = 6;  // red, green, blue, X (s), Y (i), INT (M)

    // The choices of both tolerance rings.
    enum TeachWith : Word { WithValue = 0, WithMaxDistance = 1, WithSum = 2, WithNoChange = 3 };

    explicit MeanTeachPanel(QWidget* parent = nullptr);

    WordTable* gridTpValues;   // the captured frames, rows 1..n
    QLineEdit* dispTpCounter;  // n, the number of captured frames
    WordTable* gridTpMean;     // one row: the six means
    QLabel* labelMaxDeltaXY;
    QLineEdit* dispTpMaxDeltaXY;  // largest colour distance from the mean
    QLabel* labelMaxDeltaInt;
    QLineEdit* dispTpMaxDeltaInt;  // largest intensity distance from the mean
    QLabel* labelValueCto;
    WordSpin* editTpValueCto;  // "VALUE CTO"
    QLabel* labelValueIto;
    WordSpin* editTpValueIto;  // "VALUE ITO"
    QLabel* labelTeachCtoWith;
    ValueRing* editTpTeachCtoWith;  // "TEACH CTO WITH"
    QLabel* labelTeachItoWith;
    ValueRing* editTpTeachItoWith;  // "TEACH ITO WITH"
    WordSpin* editTpRowNo;          // "ROW No.:" 0..14
    QPushButton* buttonTpCapture;
    QPushButton* buttonTpUndo;
    QPushButton* buttonTpResetTable;
    QPushButton* buttonTpTeachToTable;
    QPushButton* buttonTpClose;

    // The six means of the captured frames as last computed (red, green, blue, X, Y, INT).
    std::array<Word, kColumns> meanValues{};

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace varnek
