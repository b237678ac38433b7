// RECP: the data recorder panel (mode selector, record file, start buttons, counts).
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace varnek {

class ValueRing;

class RecorderPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecorderPanel(QWidget* parent = nullptr);

    ValueRing* selectDataRec;      // record mode 0..3
    QPushButton* buttonSelRecFile;
    QLineEdit* dispRecFile;        // path of the record file
    QPushButton* buttonStartRecord;
    QPushButton* buttonStopRecord;
    QPushButton* buttonStartTrigRec;
    QPushButton* buttonStopTrigRec;
    QPushButton* buttonManualRecord;
    QLineEdit* sensorId;           // the ID entered on the connection panel

signals:
    void closeRequested();
};

}  // namespace varnek
