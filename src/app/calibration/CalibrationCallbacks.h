// Wires the white-light correction panel and the offset panel to their operations.
#pragma once

namespace varnek {

class App;

void ConnectCalibrationCallbacks(App& app);

}  // namespace varnek
