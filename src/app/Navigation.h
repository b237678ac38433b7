// The main window's navigation: the work-panel buttons, the busy state's table of controls,
// and the password access to the offset panel. (SwitchPanel, SetBusy and IsBusy, which the
// subsystems call, are declared with the application context in App.h.)
#pragma once

namespace varnek {

class App;

// The navigation callbacks of the main panel, the password access and the panel callbacks
// of the free-standing panels.
void ConnectNavigation(App& app);

// Access to the offset panel: a right double click on the white-light panel opens the
// password pop-up; the entered password is checked on commit.
void OpenPasswordPopup(App& app);
void CBF_StringEnterPW(App& app);

}  // namespace varnek
