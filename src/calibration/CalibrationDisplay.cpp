#include "calibration/CalibrationDisplay.h"

#include <QLineEdit>
#include <QProgressBar>

#include "calibration/CalibrationPanels.h"
#include "shell/App.h"
#include "shell/toolkit/NumberDisplay.h"

namespace varnek {

void UpdateCalibrationDisplay(App& app) {
    const LiveData& live = app.link.live;
    // Largest and smallest: red against green first, then the winner against blue.
    Word largest = live.RawRed > live.RawGreen ? live.RawRed : live.RawGreen;
    if (live.RawBlue > largest) largest = live.RawBlue;
    Word smallest = live.RawRed < live.RawGreen ? live.RawRed : live.RawGreen;
    if (live.RawBlue < smallest) smallest = live.RawBlue;
    const int delta = largest - smallest;

    CalibrationPanel& p = *app.CALIBP1;
    const Word raw[3] = {live.RawRed, live.RawGreen, live.RawBlue};
    for (std::size_t c = 0; c < 3; ++c) {
        ShowNumber(p.rawDisplays[c], raw[c]);
        ShowBar(p.rawBars[c], raw[c]);
    }
    ShowNumber(p.dispRawDelta, delta);
}

}  // namespace varnek
