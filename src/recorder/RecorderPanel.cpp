/*
 * Builds the data recorder panel as a two-column grid: a title, the record-mode selector, the
 * record-file button and its read-only path field, start/stop pairs for normal and triggered
 * recording, a manual record button and the read-only sensor ID. The widgets are kept in public
 * members and the panel connects none of their signals itself, so other code wires them up.
 */
#include "recorder/RecorderPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/toolkit/Colours.h"
#include "shell/toolkit/ValueRing.h"
#include "shell/toolkit/Buddy.h"

namespace varnek {

RecorderPanel::RecorderPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RECP"));
    auto* grid = new QGridLayout(this);
    // A row holding one wide widget, or the second of a pair, advances the row counter with row++;
    // the first of a pair leaves it unchanged so both share the row.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("<b>DATA RECORDER</b>"), this), row++, 0, 1, 2);
    selectDataRec = new ValueRing(this);
    // The numbers passed here are the record mode values 0..3 in the order shown.
    selectDataRec->AddItem(QStringLiteral("FIXED COUNT"), 0);
    selectDataRec->AddItem(QStringLiteral("CONTINUOUS"), 1);
    selectDataRec->AddItem(QStringLiteral("MANUAL"), 2);
    selectDataRec->AddItem(QStringLiteral("TRIGGERED"), 3);
    // Buddy's result goes in column 0, with the selector itself placed beside it in column 1.
    grid->addWidget(Buddy(new QLabel(QStringLiteral("MODE"), this), selectDataRec), row, 0);
    grid->addWidget(selectDataRec, row++, 1);
    buttonSelRecFile = new QPushButton(QStringLiteral("RECORD FILE"), this);
    grid->addWidget(buttonSelRecFile, row++, 0, 1, 2);
    dispRecFile = new QLineEdit(this);
    // Read-only: the path is shown here but changed only through buttonSelRecFile.
    dispRecFile->setReadOnly(true);
    dispRecFile->setAccessibleName(QStringLiteral("record file"));
    grid->addWidget(dispRecFile, row++, 0, 1, 2);
    buttonStartRecord = new QPushButton(QStringLiteral("START"), this);
    buttonStopRecord = new QPushButton(QStringLiteral("STOP"), this);
    grid->addWidget(buttonStartRecord, row, 0);
    grid->addWidget(buttonStopRecord, row++, 1);
    buttonStartTrigRec = new QPushButton(QStringLiteral("START TRIG"), this);
    buttonStopTrigRec = new QPushButton(QStringLiteral("STOP TRIG"), this);
    grid->addWidget(buttonStartTrigRec, row, 0);
    grid->addWidget(buttonStopTrigRec, row++, 1);
    buttonManualRecord = new QPushButton(QStringLiteral("RECORD"), this);
    grid->addWidget(buttonManualRecord, row++, 0, 1, 2);
    // All six buttons get the same light grey colour.
    for (QPushButton* b : {buttonSelRecFile, buttonStartRecord, buttonStopRecord, buttonStartTrigRec,
                           buttonStopTrigRec, buttonManualRecord})
        SetButtonColor(b, kLightGrey);
    sensorId = new QLineEdit(this);
    sensorId->setReadOnly(true);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("SENSOR ID"), this), sensorId), row, 0);
    grid->addWidget(sensorId, row++, 1);
    // The stretch sits on the row below the last widget, so spare height collects at the bottom
    // instead of spreading the controls apart.
    grid->setRowStretch(row, 1);
}

}  // namespace varnek
