/*
 * Connects both calibration panels in one call: the white-light correction's callbacks first, then
 * the offset panel's.
 */
#include "app/calibration/CalibrationCallbacks.h"

#include "app/calibration/OffsetCalibration.h"
#include "app/calibration/WhiteLightCorrection.h"

namespace varnek {

void ConnectCalibrationCallbacks(App& app) {
    ConnectWhiteLightCallbacks(app);
    ConnectOffsetCallbacks(app);
}

}  // namespace varnek
