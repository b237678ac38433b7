// Which work panel is shown, and the busy state that locks the controls that would start a
// second exchange while a long operation runs.
#pragma once

namespace varnek {

class App;

// Work panel indices.
enum PanelIndex : int {
    kPanelInterface = 1,
    kPanelPara = 2,
    kPanelTeachTable = 3,
    kPanelGroups = 4,
    kPanelRecorder = 5,
    kPanelCalibration = 6,
    kPanelTableAttr = 7,
    kPanelOffset = 8,
};

// Shows work panel `index` (1..8) and marks its navigation button; any other index only hides
// all work panels and unmarks every button.
void SwitchPanel(App& app, int index);

// Dims (1) or undims (0) every control of the busy table, then processes pending events so
// that the change is drawn before the operation starts.
void SetBusy(App& app, int flag);
// The busy state is on: a long operation runs, and nothing may start another exchange.
bool IsBusy(const App& app);

// The navigation callbacks of the main panel, the password access and the panel callbacks
// of the free-standing panels.
void ConnectNavigation(App& app);

// Access to the offset panel: a right double click on the white-light panel opens the
// password pop-up; the entered password is checked on commit.
void OpenPasswordPopup(App& app);
void CBF_StringEnterPW(App& app);

}  // namespace varnek
