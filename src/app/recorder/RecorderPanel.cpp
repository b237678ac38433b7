/*
 * Builds the recorder panel as one two-column grid, top to bottom: a title row with CLOSE, the
 * mode selector, the record file button and its path, the interval and values fields, four
 * record-time displays in a group box, three count displays, the start and stop buttons of
 * interval and triggered recording, manual record, graph, history and the sensor ID. The
 * constructor only creates and lays out the widgets. CLOSE is the only button connected here; it
 * re-emits closeRequested. The labels that must hide with their field are kept as members. `row`
 * moves down after each full row, so rows follow the order of the code.
 */
#include "app/recorder/RecorderPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "toolkit/Buddy.h"
#include "toolkit/Colours.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

namespace varnek {
namespace {

// Width in pixels of the spin fields and of the displays; the record-time displays pass 52 so that
// four fit side by side in one group box.
constexpr int kFieldWidth = 80;

// Every panel button is made the same way, light grey, with the panel as its Qt parent, which owns
// it.
QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    SetButtonColor(b, kLightGrey);
    return b;
}

// The range 1..65535 keeps the interval and the number of values at least 1 and within one Word.
// The fixed width and right alignment match the read-only displays beneath them.
WordSpin* Field(QWidget* parent, Word value) {
    auto* s = new WordSpin(parent);
    s->SetOperatorRange(1, 65535);
    s->SetValue(value);
    s->setFixedWidth(kFieldWidth);
    s->setAlignment(Qt::AlignRight);
    return s;
}

// A read-only, right-aligned line edit that starts at "0"; it is used for the counts and the
// record time.
QLineEdit* Display(QWidget* parent, int width = kFieldWidth) {
    auto* d = new QLineEdit(QStringLiteral("0"), parent);
    d->setReadOnly(true);
    d->setFixedWidth(width);
    d->setAlignment(Qt::AlignRight);
    return d;
}

}  // namespace

RecorderPanel::RecorderPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RECP"));
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(4);
    int row = 0;

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("<b>DATA RECORDER</b>"), this), 1);
    buttonClose = Button(this, "CLOSE");
    titleRow->addWidget(buttonClose);
    grid->addLayout(titleRow, row++, 0, 1, 2);
    // A signal-to-signal connection: a click only emits closeRequested, and the panel does not
    // hide itself.
    connect(buttonClose, &QPushButton::clicked, this, &RecorderPanel::closeRequested);

    // Items are added in RecordMode order, so each item's value is its RecordMode value 0..3.
    selectDataRec = new ValueRing(this);
    selectDataRec->AddItem(QStringLiteral("FIXED COUNT"), FixedCountMode);
    selectDataRec->AddItem(QStringLiteral("CONTINUOUS"), ContinuousMode);
    selectDataRec->AddItem(QStringLiteral("MANUAL"), ManualMode);
    selectDataRec->AddItem(QStringLiteral("TRIGGERED"), TriggeredMode);
    // Buddy returns the label it is given, which is why further down its result can be stored as
    // labelInterval and the other label members.
    grid->addWidget(Buddy(new QLabel(QStringLiteral("MODE"), this), selectDataRec), row, 0);
    grid->addWidget(selectDataRec, row++, 1);
    buttonSelRecFile = Button(this, "RECORD FILE");
    grid->addWidget(buttonSelRecFile, row++, 0, 1, 2);
    dispRecFile = new QLineEdit(this);
    dispRecFile->setReadOnly(true);
    dispRecFile->setAccessibleName(QStringLiteral("record file"));
    grid->addWidget(dispRecFile, row++, 0, 1, 2);

    // Defaults are 1 s and 100 values, so the record time starts as 100 seconds (0 days, 0 hours,
    // 1 min, 40 s).
    editInterval = Field(this, 1);
    labelInterval = Buddy(new QLabel(QStringLiteral("INTERVAL [s]"), this), editInterval);
    grid->addWidget(labelInterval, row, 0);
    grid->addWidget(editInterval, row++, 1);
    editRecVal = Field(this, 100);
    labelRecVal = Buddy(new QLabel(QStringLiteral("VALUES"), this), editRecVal);
    grid->addWidget(labelRecVal, row, 0);
    grid->addWidget(editRecVal, row++, 1);

    recordTimeBox = new QGroupBox(QStringLiteral("RECORD TIME"), this);
    auto* timeGrid = new QGridLayout(recordTimeBox);
    timeGrid->setContentsMargins(4, 2, 4, 4);
    // Unit captions in the same order as dispRecordTime: index 0 days, 1 hours, 2 minutes, 3
    // seconds.
    const char* const units[4] = {"DAYS", "HOURS", "MIN", "SEC"};
    for (int i = 0; i < 4; ++i) {
        // A reference into the array, so the display made on the next line is stored directly in
        // its slot. Its caption goes in row 0 and the display in row 1 of the same column i.
        QLineEdit*& d = dispRecordTime[static_cast<std::size_t>(i)];
        d = Display(recordTimeBox, 52);
        timeGrid->addWidget(Buddy(new QLabel(QString::fromLatin1(units[i]), recordTimeBox), d), 0,
                            i);
        timeGrid->addWidget(d, 1, i);
    }
    grid->addWidget(recordTimeBox, row++, 0, 1, 2);

    dispRecordedValues = Display(this);
    labelRecordedValues = Buddy(new QLabel(QStringLiteral("RECORDED"), this), dispRecordedValues);
    grid->addWidget(labelRecordedValues, row, 0);
    grid->addWidget(dispRecordedValues, row++, 1);
    dispRemaining = Display(this);
    labelRemaining = Buddy(new QLabel(QStringLiteral("REMAINING"), this), dispRemaining);
    grid->addWidget(labelRemaining, row, 0);
    grid->addWidget(dispRemaining, row++, 1);
    dispRunningCount = Display(this);
    labelRunningCount = Buddy(new QLabel(QStringLiteral("RECORDED LINES"), this), dispRunningCount);
    grid->addWidget(labelRunningCount, row, 0);
    grid->addWidget(dispRunningCount, row++, 1);

    buttonStartRecord = Button(this, "START");
    buttonStopRecord = Button(this, "STOP");
    // START and STOP share one row, START in column 0; the triggered pair follows on the next row.
    grid->addWidget(buttonStartRecord, row, 0);
    grid->addWidget(buttonStopRecord, row++, 1);
    buttonStartTrigRec = Button(this, "START TRIG");
    buttonStopTrigRec = Button(this, "STOP TRIG");
    grid->addWidget(buttonStartTrigRec, row, 0);
    grid->addWidget(buttonStopTrigRec, row++, 1);
    buttonManualRecord = Button(this, "RECORD");
    grid->addWidget(buttonManualRecord, row++, 0, 1, 2);
    buttonShowGraph = Button(this, "GRAPH");
    grid->addWidget(buttonShowGraph, row++, 0, 1, 2);
    buttonHistory = Button(this, "HISTORY");
    grid->addWidget(buttonHistory, row++, 0, 1, 2);

    sensorId = new QLineEdit(this);
    sensorId->setReadOnly(true);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("SENSOR ID"), this), sensorId), row, 0);
    grid->addWidget(sensorId, row++, 1);
    // The stretch on the row after the last one keeps every control packed at the top when the
    // panel is taller than its contents.
    grid->setRowStretch(row, 1);
}

}  // namespace varnek
