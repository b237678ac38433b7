// The raw values of each live frame on the white-light correction panel.
#pragma once

namespace varnek {

class App;

// Shows RawRed, RawGreen, RawBlue in both groups of displays of the white-light correction
// panel and their spread (largest - smallest) in the raw-delta display; the spread is held as
// the current raw delta, which the averaging of the calibration adds up.
void UpdateCalibrationDisplay(App& app);

}  // namespace varnek
