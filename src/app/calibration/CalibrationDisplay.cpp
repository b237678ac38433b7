/*
 * Fills the white-light panel's raw displays from each live frame through the paced display queue
 * instead of setting the widgets directly.
 */
#include "app/calibration/CalibrationDisplay.h"

#include <QLineEdit>
#include <QProgressBar>

#include "app/App.h"
#include "app/calibration/CalibrationFactors.h"
#include "app/calibration/CalibrationPanels.h"
#include "toolkit/QueuedDisplays.h"

namespace varnek {

void UpdateCalibrationDisplay(App& app) {
    const LiveData& live = app.link.live;
    CalibrationPanel& p = *app.CALIBP1;
    // The spread is stored on the panel first, so the averaging adds up the value the delta
    // display shows.
    p.rawDelta = RawDelta(live.RawRed, live.RawGreen, live.RawBlue);
    const Word raw[3] = {live.RawRed, live.RawGreen, live.RawBlue};
    for (std::size_t c = 0; c < 3; ++c) {
        app.live.displays.Number(p.rawDisplays[c], raw[c]);
        app.live.displays.Bar(p.rawBars[c], raw[c]);
    }
    app.live.displays.Number(p.dispRawDelta, p.rawDelta);
}

}  // namespace varnek
