#include "calibration/CalibrationPanels.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QMouseEvent>
#include <QPushButton>

#include "shell/toolkit/Colours.h"
#include "shell/toolkit/WordSpin.h"
#include "shell/toolkit/Buddy.h"

namespace varnek {
namespace {

QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    SetButtonColor(b, kLightGrey);
    return b;
}

}  // namespace

CalibrationPanel::CalibrationPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CALIBP1"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("<b>WHITE LIGHT CORRECTION</b>"), this), row++, 0, 1, 2);
    editCFR = new WordSpin(this);
    editCFG = new WordSpin(this);
    editCFB = new WordSpin(this);
    const char* const names[] = {"CF RED", "CF GREEN", "CF BLUE"};
    int i = 0;
    for (WordSpin* s : {editCFR, editCFG, editCFB}) {
        s->SetValue(1024);
        grid->addWidget(Buddy(new QLabel(QString::fromLatin1(names[i++]), this), s), row, 0);
        grid->addWidget(s, row++, 1);
    }
    const char* const rawNames[] = {"RAW RED", "RAW GREEN", "RAW BLUE"};
    const char* const barColours[] = {"#ff0000", "#00c000", "#0000ff"};
    for (std::size_t c = 0; c < 3; ++c) {
        auto* label = new QLabel(QString::fromLatin1(rawNames[c]), this);
        rawDisplays[c] = new QLineEdit(QStringLiteral("0"), this);
        rawDisplays[c]->setReadOnly(true);
        rawDisplays[c]->setAlignment(Qt::AlignRight);
        label->setBuddy(rawDisplays[c]);
        rawBars[c] = new QProgressBar(this);
        rawBars[c]->setRange(0, 4095);
        rawBars[c]->setTextVisible(false);
        rawBars[c]->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }")
                                      .arg(QString::fromLatin1(barColours[c])));
        rawBars[c]->setAccessibleName(QStringLiteral("%1 bar").arg(QString::fromLatin1(rawNames[c])));
        grid->addWidget(label, row, 0);
        grid->addWidget(rawDisplays[c], row++, 1);
        grid->addWidget(rawBars[c], row++, 0, 1, 2);
    }
    auto* deltaLabel = new QLabel(QStringLiteral("RAW DELTA"), this);
    dispRawDelta = new QLineEdit(QStringLiteral("0"), this);
    dispRawDelta->setReadOnly(true);
    dispRawDelta->setAlignment(Qt::AlignRight);
    deltaLabel->setBuddy(dispRawDelta);
    grid->addWidget(deltaLabel, row, 0);
    grid->addWidget(dispRawDelta, row++, 1);

    buttonCalcCF = Button(this, "CALCULATE CALIBRATION FACTORS");
    buttonSendCF = Button(this, "SEND CF");
    buttonGetCF = Button(this, "GET CF");
    grid->addWidget(buttonCalcCF, row++, 0, 1, 2);
    grid->addWidget(buttonSendCF, row, 0);
    grid->addWidget(buttonGetCF, row++, 1);
    grid->setRowStretch(row, 1);
}

void CalibrationPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit rightDoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

OffsetPanel::OffsetPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CALIBP2"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("<b>OFFSET CALIBRATION</b>"), this), row++, 0, 1, 2);
    editRedOffset = new WordSpin(this);
    editGreenOffset = new WordSpin(this);
    editBlueOffset = new WordSpin(this);
    const char* const names[] = {"OFFSET RED", "OFFSET GREEN", "OFFSET BLUE"};
    int i = 0;
    for (WordSpin* s : {editRedOffset, editGreenOffset, editBlueOffset}) {
        grid->addWidget(Buddy(new QLabel(QString::fromLatin1(names[i++]), this), s), row, 0);
        grid->addWidget(s, row++, 1);
    }
    buttonCalcOffset = Button(this, "CALCULATE OFFSET");
    buttonSendOffset = Button(this, "SEND OFFSET");
    buttonGetOffset = Button(this, "GET OFFSET");
    grid->addWidget(buttonCalcOffset, row++, 0, 1, 2);
    grid->addWidget(buttonSendOffset, row, 0);
    grid->addWidget(buttonGetOffset, row++, 1);
    grid->setRowStretch(row, 1);
}

}  // namespace varnek
