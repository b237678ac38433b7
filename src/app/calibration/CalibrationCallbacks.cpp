#include "calibration/CalibrationCallbacks.h"

#include "calibration/OffsetCalibration.h"
#include "calibration/WhiteLightCorrection.h"

namespace varnek {

void ConnectCalibrationCallbacks(App& app) {
    ConnectWhiteLightCallbacks(app);
    ConnectOffsetCallbacks(app);
}

}  // namespace varnek
