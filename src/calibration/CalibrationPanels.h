// CALIBP1 (white-light correction) and CALIBP2 (offset calibration).
#pragma once

#include <QWidget>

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
