#include "calibration/CalibrationDisplay.h"

#include <QLineEdit>
#include <QProgressBar>

#include "calibration/CalibrationFactors.h"
#include "calibration/CalibrationPanels.h"
#include "shell/App.h"
#include "shell/toolkit/NumberDisplay.h"

namespace varnek {

void UpdateCalibrationDisplay(App& app) {
    const LiveData& live = app.link.live;
    CalibrationPanel& p = *app.CALIBP1;
    p.rawDelta = RawDelta(live.RawRed, live.RawGreen, live.RawBlue);
    const Word raw[3] = {live.RawRed, live.RawGreen, live.RawBlue};
    for (std::size_t c = 0; c < 3; ++c) {
        ShowNumber(p.rawDisplays[c], raw[c]);
        ShowBar(p.rawBars[c], raw[c]);
    }
    ShowNumber(p.dispRawDelta, p.rawDelta);
}

}  // namespace varnek
