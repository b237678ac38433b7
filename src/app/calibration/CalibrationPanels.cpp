/*
 * Builds the two calibration panels from small factory helpers that give every button, number
 * field and display the same look and width. The white-light panel stacks its factor fields, the
 * calculation targets, the raw-data group and its buttons in one column. The offset panel stacks
 * an offset grid and its buttons the same way. The white-light panel also turns a right double
 * click into its rightDoubleClicked signal and passes other double clicks on.
 */
#include "app/calibration/CalibrationPanels.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/Buddy.h"
#include "toolkit/ColourBar.h"
#include "toolkit/Colours.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/WordSpin.h"

namespace varnek {
namespace {

// One width for every field and display keeps the columns of the grids aligned.
constexpr int kFieldWidth = 70;

QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    // New buttons start light grey, the colour SwitchPanel also gives unselected navigation
    // buttons.
    SetButtonColor(b, kLightGrey);
    return b;
}

// operatorMax bounds what the operator may enter; the range is set before the start value.
WordSpin* Field(QWidget* parent, Word value, Word operatorMax = 65535) {
    auto* s = new WordSpin(parent);
    s->SetOperatorRange(0, operatorMax);
    s->SetValue(value);
    s->setFixedWidth(kFieldWidth);
    s->setAlignment(Qt::AlignRight);
    return s;
}

LiveNumber* Display(QWidget* parent) {
    auto* d = new LiveNumber(parent);  // written with every frame in live mode
    d->setText(QStringLiteral("0"));
    d->setFixedWidth(kFieldWidth);
    d->setAlignment(Qt::AlignRight);
    return d;
}

QLabel* Title(QWidget* parent, const char* text) {
    // The text is wrapped in bold rich text; Latin-1 decoding fits the plain ASCII titles passed
    // in.
    return new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(text)), parent);
}

}  // namespace

CalibrationPanel::CalibrationPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CALIBP1"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(4);
    outer->addWidget(Title(this, "WHITE LIGHT CORRECTION"));

    // The factors: typed, computed or read back.
    auto* factorBox = new QGroupBox(QStringLiteral("CALIBRATION FACTORS"), this);
    auto* factors = new QGridLayout(factorBox);
    // All three factors start at 1024, the factor that leaves a channel unchanged.
    editCFR = Field(factorBox, kFactorUnity);
    editCFG = Field(factorBox, kFactorUnity);
    editCFB = Field(factorBox, kFactorUnity);
    const char* const factorNames[] = {"CF RED", "CF GREEN", "CF BLUE"};
    int row = 0;
    // row serves both as the index into factorNames and as the grid row, and advances only after
    // the field is placed in that row.
    for (WordSpin* s : {editCFR, editCFG, editCFB}) {
        factors->addWidget(Buddy(new QLabel(QString::fromLatin1(factorNames[row]), factorBox), s),
                           row, 0);
        factors->addWidget(s, row++, 1);
    }
    outer->addWidget(factorBox);

    // What the calculation aims at and how far apart the channels may lie.
    auto* targetBox = new QGroupBox(QStringLiteral("CALCULATION"), this);
    auto* target = new QGridLayout(targetBox);
    // Set value and maximum delta are limited to 4095, the largest 12-bit raw value, while the
    // factors keep the full 0..65535 range.
    editSetValue = Field(targetBox, kDefaultSetValue, kMaxRawValue);
    editMaxDelta = Field(targetBox, kDefaultMaxDelta, kMaxRawValue);
    auto* maxDeltaLabel = new QLabel(QStringLiteral("MAXIMUM DELTA OF RAW DATAS"), targetBox);
    // The long label wraps so it does not widen the grid's label column.
    maxDeltaLabel->setWordWrap(true);
    target->addWidget(Buddy(new QLabel(QStringLiteral("SETVALUE"), targetBox), editSetValue), 0, 0);
    target->addWidget(editSetValue, 0, 1);
    target->addWidget(Buddy(maxDeltaLabel, editMaxDelta), 1, 0);
    target->addWidget(editMaxDelta, 1, 1);
    outer->addWidget(targetBox);

    // The raw values of the last frame: numbers in one group, bars in the other.
    auto* rawBox = new QGroupBox(QStringLiteral("RAW DATA"), this);
    auto* raw = new QGridLayout(rawBox);
    const char* const rawNames[] = {"RAW RED", "RAW GREEN", "RAW BLUE"};
    const char* const barColours[] = {"#ff0000", "#00c000", "#0000ff"};
    for (std::size_t c = 0; c < 3; ++c) {
        const QString name = QString::fromLatin1(rawNames[c]);
        rawDisplays[c] = Display(rawBox);
        // Each bar's scale ends at 4095, matching the raw channel range.
        rawBars[c] = new ColourBar(QColor(QString::fromLatin1(barColours[c])), kMaxRawValue, rawBox);
        rawBars[c]->setAccessibleName(QStringLiteral("%1 bar").arg(name));
        const int r = static_cast<int>(c);
        raw->addWidget(Buddy(new QLabel(name, rawBox), rawDisplays[c]), r, 0);
        raw->addWidget(rawDisplays[c], r, 1);
        raw->addWidget(rawBars[c], r, 2);
    }
    dispRawDelta = Display(rawBox);
    raw->addWidget(Buddy(new QLabel(QStringLiteral("RAW DELTA"), rawBox), dispRawDelta), 3, 0);
    raw->addWidget(dispRawDelta, 3, 1);
    // Only the bar column stretches, so extra width goes to the bars and not to the labels or
    // numbers.
    raw->setColumnStretch(2, 1);
    outer->addWidget(rawBox);

    buttonCalcCF = Button(this, "CALCULATE CALIBRATION FACTORS");
    buttonSendCF = Button(this, "SEND CF");
    buttonGetCF = Button(this, "GET CF");
    outer->addWidget(buttonCalcCF);
    // Send and Get share a row of their own under the calculate button.
    auto* transfer = new QGridLayout;
    transfer->addWidget(buttonSendCF, 0, 0);
    transfer->addWidget(buttonGetCF, 0, 1);
    outer->addLayout(transfer);
    outer->addStretch(1);
}

void CalibrationPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // A right double click is handled here and not passed on; any other button goes to QWidget's
    // own handling.
    if (event->button() == Qt::RightButton) {
        emit rightDoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

OffsetPanel::OffsetPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CALIBP2"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Title(this, "OFFSET CALIBRATION"));

    // The editable offsets beside the sensor's last measurement.
    auto* box = new QGroupBox(QStringLiteral("OFFSETS"), this);
    auto* grid = new QGridLayout(box);
    // Row 0 holds the column headings, so the colour rows are placed at rows 1 to 3.
    grid->addWidget(new QLabel(QStringLiteral("VALUE"), box), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("MEASURED"), box), 0, 2);
    // Offsets start at 0 and are limited to 4095, like the raw values.
    editRedOffset = Field(box, 0, kMaxRawValue);
    editGreenOffset = Field(box, 0, kMaxRawValue);
    editBlueOffset = Field(box, 0, kMaxRawValue);
    dispRedOffset = Display(box);
    dispGreenOffset = Display(box);
    dispBlueOffset = Display(box);
    const char* const names[] = {"RED", "GREEN", "BLUE"};
    WordSpin* const fields[] = {editRedOffset, editGreenOffset, editBlueOffset};
    QLineEdit* const displays[] = {dispRedOffset, dispGreenOffset, dispBlueOffset};
    for (int c = 0; c < 3; ++c) {
        const QString name = QString::fromLatin1(names[c]);
        grid->addWidget(new QLabel(name, box), c + 1, 0);
        grid->addWidget(fields[c], c + 1, 1);
        // Accessible names tell each colour's editable offset apart from its measured one.
        fields[c]->setAccessibleName(QStringLiteral("OFFSET %1").arg(name));
        displays[c]->setAccessibleName(QStringLiteral("MEASURED OFFSET %1").arg(name));
        grid->addWidget(displays[c], c + 1, 2);
    }
    outer->addWidget(box);

    buttonCalcOffset = Button(this, "CALCULATE OFFSET");
    buttonSendOffset = Button(this, "SEND OFFSET");
    buttonGetOffset = Button(this, "GET OFFSET");
    outer->addWidget(buttonCalcOffset);
    auto* transfer = new QGridLayout;
    transfer->addWidget(buttonSendOffset, 0, 0);
    transfer->addWidget(buttonGetOffset, 0, 1);
    outer->addLayout(transfer);
    outer->addStretch(1);
}

}  // namespace varnek
