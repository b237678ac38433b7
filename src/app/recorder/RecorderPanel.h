// RECP: the data recorder panel (mode selector, record file, interval and number of values,
// record time, counts, start and stop buttons) and the recorder's state, which the panel owns.
#pragma once

#include <QWidget>
#include <array>

#include "app/graphs/GraphPanel.h"
#include "core/ParameterImage.h"
#include "core/RecordFile.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek {

class ValueRing;
class WordSpin;

// Values of the mode selector.
enum RecordMode : Word {
    FixedCountMode = 0,  // one frame every interval until the number of values is written
    ContinuousMode = 1,  // one frame every interval until stopped
    ManualMode = 2,      // the current values, once per press of the record button
    TriggeredMode = 3,   // every frame the sensor sends on its trigger, until stopped
};

struct RecorderState {
    Word RecordInterval = 1;  // seconds
    Word RecordTarget = 0;    // values to record in FixedCountMode
    Word RecordedCount = 0;   // lines of FixedCountMode and ManualMode
    double RunningCount = 0;  // lines of the current ContinuousMode or TriggeredMode recording
    double CycleStart = 0;    // Timer() at the start of the current interval cycle

    // Record graphs: the x position of the next sample, and (previous, current) of the x
    // position and of each signal.
    Word RecordSampleCount = 0;
    std::array<Word, 2> xPair{};
    std::array<std::array<Word, 2>, kRecordGraphCount> signalPairs{};
    // The sample number has run past 65535 to 0: the graphs start afresh with the next sample.
    bool sampleCountWrapped = false;

    RecordFileWriter file;
    // Lines of the current interval or triggered recording, and how many of them the file did
    // not take.
    long long linesRecorded = 0;
    long long linesLost = 0;
};

class RecorderPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecorderPanel(QWidget* parent = nullptr);

    RecorderState state;

    ValueRing* selectDataRec;  // record mode 0..3
    QPushButton* buttonSelRecFile;
    QLineEdit* dispRecFile;                    // path of the record file
    WordSpin* editInterval;                    // seconds between two lines
    WordSpin* editRecVal;                      // number of values to record
    QGroupBox* recordTimeBox;                  // the record time ...
    std::array<QLineEdit*, 4> dispRecordTime;  // ... as days, hours, minutes, seconds
    QLineEdit* dispRecordedValues;
    QLineEdit* dispRemaining;
    QLineEdit* dispRunningCount;
    QPushButton* buttonStartRecord;
    QPushButton* buttonStopRecord;
    QPushButton* buttonStartTrigRec;
    QPushButton* buttonStopTrigRec;
    QPushButton* buttonManualRecord;
    QPushButton* buttonShowGraph;  // the graph panel in place of the data panel
    QPushButton* buttonHistory;    // the record-history window on the record file
    QPushButton* buttonClose;      // closes the panel
    QLineEdit* sensorId;           // the ID entered on the connection panel
    // The labels that come and go with their field or display.
    QLabel* labelInterval;
    QLabel* labelRecVal;
    QLabel* labelRecordedValues;
    QLabel* labelRemaining;
    QLabel* labelRunningCount;

signals:
    void closeRequested();
};

}  // namespace varnek
