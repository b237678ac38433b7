// What the live data panel shows depending on the settings: the SOURCE view, the group
// display, and the labels, colours and scales that follow the calculation mode.
#pragma once

namespace varnek {

class App;

void ApplySourceView(App& app);
void ApplyGroupDisplay(App& app);
void ApplyCalculationModeScales(App& app);

void ConnectDisplayCallbacks(App& app);

}  // namespace varnek
