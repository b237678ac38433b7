// What every good live frame shows on the live data panel and the big displays, and the two
// short histories that feed the strip charts.
#pragma once

namespace varnek {

class App;

// Displays, bars, indicators, LEDs, colour patch and big displays from LiveData, noted in
// app.live.displays (set together when it flushes); then PushHistories, at once. Allocates
// nothing and rewrites only what changed.
void UpdateLiveDisplays(App& app);
// Shifts RgbHistory and IntensityBandHistory by one frame and stores the newest values.
void PushHistories(App& app);

// The big C-No and GRP displays open on a left double click of their display.
void ConnectLiveDisplayCallbacks(App& app);

}  // namespace varnek
