// The operations of the mean-value teach panel (declared with the other teach operations).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>

#include "app/App.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/teach/ColourDistance.h"
#include "app/teach/MeanTeachPanel.h"
#include "app/teach/TeachOps.h"
#include "app/transfer/Transfer.h"
#include "core/Events.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

constexpr int kColX = 4;
constexpr int kColY = 5;
constexpr int kColInt = 6;
constexpr Word kMinDistTolerance = 40;  // the tolerance column in MIN DIST, where it is not used

// A number as a display shows it, as an unsigned 16-bit word (0 when it shows none).
Word DisplayedWord(const QLineEdit* display) {
    bool ok = false;
    const qlonglong value = display->text().trimmed().toLongLong(&ok);
    return ok ? static_cast<Word>(value & 0xFFFF) : 0;
}

// n, the number of captured frames, as the counter shows it.
int CapturedFrames(const MeanTeachPanel& p) {
    return std::min<int>(DisplayedWord(p.dispTpCounter), MeanTeachPanel::kCaptureRows);
}

void ShowRowInView(WordTable* grid, int row) {
    SetActiveTableCell(grid, 1, row);
    grid->scrollToItem(grid->item(row - 1, 0));
}

bool ThreeD(Word mode) {
    return mode == 2 || mode == 3;
}

// What SetMeanTeachLabels writes in one calculation mode; nullptr: left as it is.
struct MeanTeachLabels {
    const char* heads[3];  // columns 4, 5, 6 of both grids
    const char* maxDeltaXY;
    const char* maxDeltaInt;
    const char* valueCto;
    const char* valueIto;
    const char* teachCtoWith;
    const char* teachItoWith;
    const char* ctoItems[3];
    const char* itoItems[3];
};

const MeanTeachLabels kMeanTeachLabels[] = {
    {{"X", "Y", "INT"},
     "d (X/Y)",
     "d INT",
     "VALUE CTO",
     "VALUE ITO",
     "TEACH CTO WITH",
     "TEACH ITO WITH",
     {"VALUE CTO", "d (X/Y)", "d (X/Y)+VALUE CTO"},
     {"VALUE ITO", "d INT", "d INT+VALUE ITO"}},
    {{"s", "i", "M"},
     "d (s/i)",
     "d M",
     "VALUE siTO",
     "VALUE MTO",
     "TEACH siTO WITH",
     "TEACH MTO WITH",
     {"VALUE siTO", "d (s/i)", "d (s/i)+VALUE siTO"},
     {"VALUE MTO", "d M", "d M+VALUE MTO"}},
    {{"X", "Y", "INT"},
     "d (X/Y/INT)",
     nullptr,
     "VALUE TOL",
     nullptr,
     "TEACH TOL WITH",
     nullptr,
     {"VALUE TOL", "d (X/Y/INT)", "d (X/Y/INT)+VALUE TOL"},
     {nullptr, nullptr, nullptr}},
    {{"s", "i", "M"},
     "d (s/i/INT)",
     nullptr,
     "VALUE TOL",
     nullptr,
     "TEACH TOL WITH",
     nullptr,
     {"VALUE TOL", "d (s/i/INT)", "d (s/i/INT)+VALUE TOL"},
     {nullptr, nullptr, nullptr}},
};

void SetText(QLabel* label, const char* text) {
    if (text != nullptr) label->setText(QString::fromLatin1(text));
}

void SetItems(ValueRing* ring, const char* const (&items)[3]) {
    for (int i = 0; i < 3; ++i)
        if (items[i] != nullptr) ring->SetItemText(i, QString::fromLatin1(items[i]));
}

// A tolerance by the ring's choice: the value field, the largest distance, their sum (modulo
// 65536), or what the row's cell holds now.
Word ChosenTolerance(Word choice, Word value, Word maxDistance, Word present) {
    switch (choice) {
        case MeanTeachPanel::WithValue:
            return value;
        case MeanTeachPanel::WithMaxDistance:
            return maxDistance;
        case MeanTeachPanel::WithSum:
            return static_cast<Word>(value + maxDistance);
        default:
            return present;
    }
}

}  // namespace

void SetMeanTeachLabels(App& app) {
    if (app.TEACHP.made()) {
        SetMeanTeachLabels(app, *app.TEACHP);
        return;
    }
    // The panel gets its labels when it is made; the evaluation mode is kept as ever.
    app.link.settings[Evalmode] = app.PARAP->evalmode->GetValue();
}

void SetMeanTeachLabels(App& app, MeanTeachPanel& p) {
    // 1. MIN DIST does not use the colour tolerance.
    const Word eval = app.link.settings[Evalmode] = app.PARAP->evalmode->GetValue();
    const bool minDist = eval == kEvalMinDist;
    p.editTpTeachCtoWith->setEnabled(!minDist);
    p.editTpValueCto->setEnabled(!minDist);

    // 2. The calculation mode as last read from the settings panel.
    const Word mode = app.link.settings[Calcmode];
    if (mode >= std::size(kMeanTeachLabels)) return;
    const MeanTeachLabels& l = kMeanTeachLabels[mode];
    for (int i = 0; i < 3; ++i) {
        const QString head = QString::fromLatin1(l.heads[i]);
        SetTableColumnTitle(p.gridTpValues, kColX + i, head);
        SetTableColumnTitle(p.gridTpMean, kColX + i, head);
    }
    SetText(p.labelMaxDeltaXY, l.maxDeltaXY);
    SetText(p.labelMaxDeltaInt, l.maxDeltaInt);
    SetText(p.labelValueCto, l.valueCto);
    SetText(p.labelValueIto, l.valueIto);
    SetText(p.labelTeachCtoWith, l.teachCtoWith);
    SetText(p.labelTeachItoWith, l.teachItoWith);
    SetItems(p.editTpTeachCtoWith, l.ctoItems);
    SetItems(p.editTpTeachItoWith, l.itoItems);
    // The 3-D modes have one tolerance only: the intensity side goes.
    const bool intensitySide = !ThreeD(mode);
    for (QWidget* w :
         {static_cast<QWidget*>(p.labelMaxDeltaInt), static_cast<QWidget*>(p.dispTpMaxDeltaInt),
          static_cast<QWidget*>(p.labelTeachItoWith), static_cast<QWidget*>(p.editTpTeachItoWith),
          static_cast<QWidget*>(p.labelValueIto), static_cast<QWidget*>(p.editTpValueIto)})
        w->setVisible(intensitySide);
}

void CaptureFrame(App& app) {
    MeanTeachPanel& p = *app.TEACHP;
    // 1. At most 100 frames: a capture beyond them replaces row 100.
    const int n = std::min(CapturedFrames(p), MeanTeachPanel::kCaptureRows - 1) + 1;
    ShowNumber(p.dispTpCounter, n);
    // 2.
    ShowRowInView(p.gridTpValues, n);
    // 3. The frame decoded last.
    const LiveData& live = app.link.live;
    const Word values[MeanTeachPanel::kColumns] = {live.Red, live.Green, live.Blue,
                                                   live.X,   live.Y,     live.Int};
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c)
        SetTableCellVal(p.gridTpValues, c, n, values[c - 1]);
    // 4.
    UpdateMeanValues(app);
}

void RemoveLastFrame(App& app) {
    MeanTeachPanel& p = *app.TEACHP;
    const int n = std::max(CapturedFrames(p) - 1, 0);
    ShowNumber(p.dispTpCounter, n);
    ShowRowInView(p.gridTpValues, std::max(1, n - 5));
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c)
        SetTableCellVal(p.gridTpValues, c, n + 1, 0);
    UpdateMeanValues(app);
}

void UpdateMeanValues(App& app) {
    MeanTeachPanel& p = *app.TEACHP;
    const int n = CapturedFrames(p);
    if (n == 0) {
        p.meanValues.fill(0);
        for (int c = 1; c <= MeanTeachPanel::kColumns; ++c) SetTableCellVal(p.gridTpMean, c, 1, 0);
        ShowNumber(p.dispTpMaxDeltaXY, 0);
        ShowNumber(p.dispTpMaxDeltaInt, 0);
        return;
    }
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c) {
        std::int32_t sum = 0;  // at most 100 × 65535: no overflow
        for (int row = 1; row <= n; ++row) sum += GetTableCellVal(p.gridTpValues, c, row);
        const auto mean = static_cast<Word>(sum / n);  // truncated
        p.meanValues[static_cast<std::size_t>(c - 1)] = mean;
        SetTableCellVal(p.gridTpMean, c, 1, mean);
    }
    UpdateMaxDistances(app);
}

void UpdateMaxDistances(App& app) {
    MeanTeachPanel& p = *app.TEACHP;
    const Word mode = app.link.settings[Calcmode] = app.PARAP->calcmode->GetValue();
    const int n = CapturedFrames(p);
    const int xMean = p.meanValues[kColX - 1];
    const int yMean = p.meanValues[kColY - 1];
    const int intMean = p.meanValues[kColInt - 1];
    int maxColour = 0;
    int maxIntensity = 0;
    for (int row = 1; row <= n; ++row) {
        const int dx = GetTableCellVal(p.gridTpValues, kColX, row) - xMean;
        const int dy = GetTableCellVal(p.gridTpValues, kColY, row) - yMean;
        const int dI = std::abs(GetTableCellVal(p.gridTpValues, kColInt, row) - intMean);
        maxIntensity = std::max(maxIntensity, dI);
        maxColour = std::max(maxColour, TruncatedRoot(SquaredDistance(dx, dy, dI, ThreeD(mode))));
    }
    ShowNumber(p.dispTpMaxDeltaXY, maxColour);
    ShowNumber(p.dispTpMaxDeltaInt, maxIntensity);
}

void TeachMeanValues(App& app) {
    MeanTeachPanel& p = *app.TEACHP;
    WordTable* ctt = app.TTP->gridCtt;
    // 1.
    const Word calc = app.link.settings[Calcmode] = app.PARAP->calcmode->GetValue();
    const Word eval = app.link.settings[Evalmode] = app.PARAP->evalmode->GetValue();
    const Word xMean = GetTableCellVal(p.gridTpMean, kColX, 1);
    const Word yMean = GetTableCellVal(p.gridTpMean, kColY, 1);
    const Word intMean = GetTableCellVal(p.gridTpMean, kColInt, 1);
    const Word maxColour = DisplayedWord(p.dispTpMaxDeltaXY);
    const Word maxIntensity = DisplayedWord(p.dispTpMaxDeltaInt);
    const int row = p.editTpRowNo->GetValue() + 1;
    const bool threeD = ThreeD(calc);

    // 2., 3. The tolerance column is 3 (and 5 for the intensity) in the 2-D modes, 4 in the 3-D.
    const int colourColumn = threeD ? 4 : 3;
    const int intensityColumn = threeD ? 4 : 5;
    const Word c = ChosenTolerance(p.editTpTeachCtoWith->GetValue(), p.editTpValueCto->GetValue(),
                                   maxColour, GetTableCellVal(ctt, colourColumn, row));
    const Word t = ChosenTolerance(p.editTpTeachItoWith->GetValue(), p.editTpValueIto->GetValue(),
                                   maxIntensity, GetTableCellVal(ctt, intensityColumn, row));
    const Word colourTolerance = eval == kEvalMinDist ? kMinDistTolerance : c;

    // 4.
    SetTableCellVal(ctt, 1, row, xMean);
    SetTableCellVal(ctt, 2, row, yMean);
    if (calc == 0 || calc == 1) {  // 5.
        SetTableCellVal(ctt, 3, row, colourTolerance);
        SetTableCellVal(ctt, 4, row, intMean);
        SetTableCellVal(ctt, 5, row, t);
    } else if (threeD) {  // 6. Column 5 is not used.
        SetTableCellVal(ctt, 3, row, intMean);
        SetTableCellVal(ctt, 4, row, colourTolerance);
    }
}

void ResetCaptureTables(App& app) {
    MeanTeachPanel& p = *app.TEACHP;
    ShowNumber(p.dispTpCounter, 0);
    for (int row = 1; row <= MeanTeachPanel::kCaptureRows; ++row)
        for (int c = 1; c <= MeanTeachPanel::kColumns; ++c)
            SetTableCellVal(p.gridTpValues, c, row, 0);
    ShowRowInView(p.gridTpValues, 1);
    p.meanValues.fill(0);
    for (int c = 1; c <= MeanTeachPanel::kColumns; ++c) SetTableCellVal(p.gridTpMean, c, 1, 0);
    ShowNumber(p.dispTpMaxDeltaXY, 0);
    ShowNumber(p.dispTpMaxDeltaInt, 0);
}

void CBF_ButtonTeachMeanVal(App& app) {
    CommitPendingEdit();
    MeanTeachPanel& p = *app.TEACHP;
    p.show();
    p.raise();
    p.activateWindow();
    SetMeanTeachLabels(app);
    // A live loop that runs supplies the captured frames. Any other operation (a transfer, a
    // calibration) has its own exchanges under way: a loop started inside it would take their
    // answers and end its busy state early. The panel only opens then.
    if (app.RunFlag == 1 || IsBusy(app)) return;
    SetBusy(app, 1);
    DrawTeachTableGraphs(app);
    RunAcquisition(app);
    SetBusy(app, 0);
}

void CBF_ButtonTpResetTable(App& app) {
    CommitPendingEdit();
    QPushButton* button = app.TEACHP->buttonTpResetTable;
    SetButtonColor(button, kRed);
    ProcessSystemEvents();  // let the red face show
    ResetCaptureTables(app);
    SetButtonColor(button, kLightGrey);
}

void CBF_ButtonTpTeachToTable(App& app) {
    CommitPendingEdit();
    TeachMeanValues(app);
    ReadSettingsFromPanel(app);
    DrawTeachTableGraphs(app);
}

}  // namespace varnek
