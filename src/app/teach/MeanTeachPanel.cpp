/*
 * Builds the mean-value teach window. The left side holds a 100-row grid of captured R, G, B, X, Y
 * and INT words and a one-row grid for their mean. The right side holds a form of read-only number
 * displays, the tolerance fields, the two "teach with" rings and the target row, with five buttons
 * below it. The constructor only lays out the widgets and gives them their first values;
 * MakeMeanTeachPanel connects the buttons and registers the help texts, and SetMeanTeachLabels
 * later rewrites the labels for each calculation mode. Closing the window hides it instead of
 * destroying it, so the captured rows stay until they are reset.
 */
#include "app/teach/MeanTeachPanel.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ParameterImage.h"
#include "toolkit/Buddy.h"
#include "toolkit/Colours.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// The height of every grid row. It also sizes the capture grid to show 16 rows and the mean grid
// to show exactly one.
constexpr int kRowHeight = 20;
// Default column heads. SetMeanTeachLabels replaces heads 4 to 6 to suit the calculation mode.
const char* const kHeads[MeanTeachPanel::kColumns] = {"R", "G", "B", "X", "Y", "INT"};

// Titles the six 1-based columns and writes 0 into every row, so a new grid reads as all zeros.
// The columns stretch to fill the width, so the horizontal scroll bar is turned off.
void PrepareGrid(WordTable* t) {
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c) {
        SetTableColumnTitle(t, c, QString::fromLatin1(kHeads[c - 1]));
        for (int r = 1; r <= t->rowCount(); ++r) SetTableCellVal(t, c, r, 0);
    }
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->setDefaultSectionSize(kRowHeight);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The display starts at "0", and DisplayedWord reads that back as 0 before anything is computed.
QLineEdit* Display(QWidget* parent) {
    auto* d = new QLineEdit(parent);
    d->setReadOnly(true);
    d->setAlignment(Qt::AlignRight);
    d->setFixedWidth(70);
    d->setText(QStringLiteral("0"));
    return d;
}

// The light grey face is the resting colour; CBF_ButtonTpResetTable turns it red while resetting
// and then back to light grey.
QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    SetButtonColor(b, kLightGrey);
    return b;
}

// The items carry the fixed values WithValue to WithNoChange, and ChosenTolerance switches on
// those values. SetMeanTeachLabels rewrites only the texts of the first three items, so "NO
// CHANGE" keeps its text.
ValueRing* TeachWithRing(QWidget* parent, const char* value, const char* distance,
                         const char* sum) {
    auto* ring = new ValueRing(parent);
    ring->AddItem(QString::fromLatin1(value), MeanTeachPanel::WithValue);
    ring->AddItem(QString::fromLatin1(distance), MeanTeachPanel::WithMaxDistance);
    ring->AddItem(QString::fromLatin1(sum), MeanTeachPanel::WithSum);
    ring->AddItem(QStringLiteral("NO CHANGE"), MeanTeachPanel::WithNoChange);
    return ring;
}

}  // namespace

// Qt::Window makes the panel a top-level window of its own even when it has a parent.
MeanTeachPanel::MeanTeachPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TEACHP"));
    setWindowTitle(QStringLiteral("TEACH MEAN VALUE"));
    auto* outer = new QHBoxLayout(this);

    // Left: the captured frames and their mean.
    auto* tables = new QVBoxLayout;
    tables->addWidget(new QLabel(QStringLiteral("<b>CAPTURED VALUES</b>"), this));
    // Rows 1 to kCaptureRows. CapturedFrames caps the counter at this count, so CaptureFrame never
    // writes past the last row.
    gridTpValues = new WordTable(kCaptureRows, kColumns, this);
    PrepareGrid(gridTpValues);
    gridTpValues->setAccessibleName(QStringLiteral("CAPTURED VALUES"));
    gridTpValues->setMinimumSize(380, 16 * kRowHeight + 28);
    tables->addWidget(gridTpValues, 1);
    tables->addWidget(new QLabel(QStringLiteral("<b>MEAN VALUES</b>"), this));
    gridTpMean = new WordTable(1, kColumns, this);
    PrepareGrid(gridTpMean);
    gridTpMean->setVerticalHeaderLabels({QStringLiteral("MEAN")});
    // The means are only written by UpdateMeanValues. The capture grid stays editable, and a hand
    // edit there recomputes the means through cellValueChanged.
    gridTpMean->setEditTriggers(QAbstractItemView::NoEditTriggers);  // shows results only
    gridTpMean->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One row plus the header, both frames and a small margin, so the single mean row shows fully
    // without scrolling.
    gridTpMean->setFixedHeight(kRowHeight + gridTpMean->horizontalHeader()->sizeHint().height() +
                               2 * gridTpMean->frameWidth() + 4);
    gridTpMean->setAccessibleName(QStringLiteral("MEAN VALUES"));
    tables->addWidget(gridTpMean);
    outer->addLayout(tables, 1);

    // Right: counter, scatter, tolerance choices, target row and the buttons.
    auto* side = new QVBoxLayout;
    auto* form = new QFormLayout;
    const auto addRow = [this, form](QLabel* label, QWidget* control) {
        form->addRow(Buddy(label, control), control);
    };
    dispTpCounter = Display(this);
    addRow(new QLabel(QStringLiteral("FRAMES"), this), dispTpCounter);
    dispTpMaxDeltaXY = Display(this);
    // Labels that change with the mode are kept as members: SetMeanTeachLabels rewrites them and
    // hides the intensity ones in the 3-D modes.
    labelMaxDeltaXY = new QLabel(QStringLiteral("d (X/Y)"), this);
    addRow(labelMaxDeltaXY, dispTpMaxDeltaXY);
    dispTpMaxDeltaInt = Display(this);
    labelMaxDeltaInt = new QLabel(QStringLiteral("d INT"), this);
    addRow(labelMaxDeltaInt, dispTpMaxDeltaInt);

    editTpValueCto = new WordSpin(this);
    labelValueCto = new QLabel(QStringLiteral("VALUE CTO"), this);
    addRow(labelValueCto, editTpValueCto);
    editTpValueIto = new WordSpin(this);
    labelValueIto = new QLabel(QStringLiteral("VALUE ITO"), this);
    addRow(labelValueIto, editTpValueIto);

    // The initial texts are those of calculation mode 0 in kMeanTeachLabels.
    editTpTeachCtoWith = TeachWithRing(this, "VALUE CTO", "d (X/Y)", "d (X/Y)+VALUE CTO");
    labelTeachCtoWith = new QLabel(QStringLiteral("TEACH CTO WITH"), this);
    addRow(labelTeachCtoWith, editTpTeachCtoWith);
    editTpTeachItoWith = TeachWithRing(this, "VALUE ITO", "d INT", "d INT+VALUE ITO");
    labelTeachItoWith = new QLabel(QStringLiteral("TEACH ITO WITH"), this);
    addRow(labelTeachItoWith, editTpTeachItoWith);

    editTpRowNo = new WordSpin(this);
    // The range is 0-based; TeachMeanValues adds 1 to get the teach-table grid row, so 0 targets
    // row 1.
    editTpRowNo->SetOperatorRange(0, kCttRows - 1);
    addRow(new QLabel(QStringLiteral("ROW No.:"), this), editTpRowNo);
    side->addLayout(form);

    buttonTpCapture = Button(this, "CAPTURE");
    buttonTpUndo = Button(this, "UNDO");
    buttonTpResetTable = Button(this, "RESET TABLE");
    buttonTpTeachToTable = Button(this, "TEACH TO TABLE");
    buttonTpClose = Button(this, "CLOSE");
    auto* buttons = new QGridLayout;
    buttons->addWidget(buttonTpCapture, 0, 0);
    buttons->addWidget(buttonTpUndo, 0, 1);
    buttons->addWidget(buttonTpResetTable, 1, 0, 1, 2);
    buttons->addWidget(buttonTpTeachToTable, 2, 0, 1, 2);
    buttons->addWidget(buttonTpClose, 3, 0, 1, 2);
    side->addLayout(buttons);
    side->addStretch(1);
    outer->addLayout(side);
    resize(720, 520);
}

// Hiding keeps the panel object and its captured rows, counter and means. CBF_ButtonTeachMeanVal
// shows the same panel again.
void MeanTeachPanel::closeEvent(QCloseEvent* event) {
    event->ignore();  // closing only hides the panel
    hide();
}

}  // namespace varnek
