#include "app/display/LiveDisplay.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

#include "app/App.h"
#include "app/display/DataPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "toolkit/Led.h"
#include "toolkit/QueuedDisplays.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// The centre and tolerance of the intensity band of the row selected with "No.:", as the
// teach-table grid shows them.
struct Band {
    int centre;
    int tolerance;
};

Band SelectedRowBand(App& app, Word calcmode) {
    const int row = app.TTP->editNo->GetValue() + 1;
    const bool twoD = calcmode == 0 || calcmode == 1;
    const int centreColumn = twoD ? 4 : 3;
    return {GetTableCellVal(app.TTP->gridCtt, centreColumn, row),
            GetTableCellVal(app.TTP->gridCtt, centreColumn + 1, row)};
}

void Push(std::array<double, kHistoryValues>& history, double a, double b, double c) {
    std::copy(history.begin() + 3, history.end(), history.begin());
    history[kHistoryValues - 3] = a;
    history[kHistoryValues - 2] = b;
    history[kHistoryValues - 1] = c;
}

void SetPatch(QObject* panel, int colour) { static_cast<DataPanel*>(panel)->SetPatchColour(colour); }

}  // namespace

void UpdateLiveDisplays(App& app) {
    DataPanel& d = *app.DATAP;
    const LiveData& live = app.link.live;
    QueuedDisplays& q = app.live.displays;

    // Everything shown goes through the queue, so that all of it is set together: the screen
    // never shows two frames at once.
    // 1. Numbers, bars, indicators, LED TRIG.
    q.Number(d.dispRed, live.Red);
    q.Number(d.dispGreen, live.Green);
    q.Number(d.dispBlue, live.Blue);
    q.Bar(d.barRed, live.Red);
    q.Bar(d.barGreen, live.Green);
    q.Bar(d.barBlue, live.Blue);
    q.Number(d.dispX, live.X);
    q.Number(d.dispY, live.Y);
    q.Number(d.dispInt, live.Int);
    q.Number(d.dispDeltaC, live.DeltaC);  // signed: 0xFFFF is -1
    q.Number(d.dispColorNo, live.ColorNo);
    q.Number(d.dispTemp, live.Temp);
    q.Number(d.dispGroup, live.GroupNo);
    q.Lamp(d.ledTrig, live.TriggerState != 0);

    // 2. The big displays, shown or not.
    q.Number(app.COLBIGP->number, live.ColorNo);
    q.Number(app.GRPBIGP->number, live.GroupNo);

    // 3. The colour of the frame.
    app.live.CurrentColour = MakeColor(live.Red / 16, live.Green / 16, live.Blue / 16);
    q.Value(&d, &SetPatch, app.live.CurrentColour);

    // 4. C-No as four output bits (any value of 16 or more lights all four).
    if (app.link.settings[Evalmode] == 3) {
        const std::array<bool, 4> outputs = OutputBits(live.ColorNo);
        for (std::size_t bit = 0; bit < outputs.size(); ++bit)
            q.Lamp(d.outputLeds[bit], outputs[bit]);
    }

    // 5.
    PushHistories(app);
}

void PushHistories(App& app) {
    const Word calcmode = app.PARAP->calcmode->GetValue();
    app.link.settings[Calcmode] = calcmode;
    const Band band = SelectedRowBand(app, calcmode);
    // Upper and lower limit as signed 16-bit values, clamped to the intensity range.
    auto upper = static_cast<std::int16_t>(band.centre + band.tolerance);
    auto lower = static_cast<std::int16_t>(band.centre - band.tolerance);
    if (upper > 4095) upper = 4095;
    if (lower < 0) lower = 0;
    const LiveData& live = app.link.live;
    Push(app.live.RgbHistory, live.Red, live.Green, live.Blue);
    Push(app.live.IntensityBandHistory, live.Int, upper, lower);
}

void ConnectLiveDisplayCallbacks(App& app) {
    DataPanel& d = *app.DATAP;
    const auto open = [](QWidget* panel) {
        panel->show();
        panel->raise();
        panel->activateWindow();
    };
    QObject::connect(&d, &DataPanel::colorNoDoubleClicked, &app, [&app, open] { open(app.COLBIGP.get()); });
    QObject::connect(&d, &DataPanel::groupDoubleClicked, &app, [&app, open] { open(app.GRPBIGP.get()); });
}

}  // namespace varnek
