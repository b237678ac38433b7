// The raw values of each live frame on the white-light correction panel.
#pragma once

namespace varnek {

class App;

// Shows RawRed, RawGreen, RawBlue in both groups of displays of the white-light correction
// panel and their spread (largest - smallest) in the raw-delta display.
void UpdateCalibrationDisplay(App& app);

}  // namespace varnek
