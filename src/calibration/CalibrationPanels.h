// CALIBP1 (white-light correction) and CALIBP2 (offset calibration).
#pragma once

#include <QWidget>
#include <array>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace varnek {

class WordSpin;

class CalibrationPanel : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationPanel(QWidget* parent = nullptr);

    QPushButton* buttonCalcCF;
    QPushButton* buttonSendCF;
    QPushButton* buttonGetCF;
    WordSpin* editCFR;
    WordSpin* editCFG;
    WordSpin* editCFB;
    // The raw values of the last frame, in two groups (numbers and bars), and their spread.
    std::array<QLineEdit*, 3> rawDisplays;
    std::array<QProgressBar*, 3> rawBars;
    QLineEdit* dispRawDelta;

signals:
    void rightDoubleClicked();  // opens the password pop-up of the offset panel

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class OffsetPanel : public QWidget {
    Q_OBJECT
public:
    explicit OffsetPanel(QWidget* parent = nullptr);

    QPushButton* buttonCalcOffset;
    QPushButton* buttonSendOffset;
    QPushButton* buttonGetOffset;
    WordSpin* editRedOffset;
    WordSpin* editGreenOffset;
    WordSpin* editBlueOffset;
};

}  // namespace varnek
