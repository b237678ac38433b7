// Connection management: the link settings and their files, the connection attempt with the
// sensor's identification, the server-name history and the baud-rate change.
#pragma once

class QPushButton;

namespace varnek {

class App;

// Takes the link settings from "ComSettings.cfg" into the program and the connection panel
// (the COM-port list filled for the file's port); false when there is no readable file, and
// the link falls back to RS-232 on COM1 at baud index 1.
bool LoadComSettings(App& app);
void SaveComSettings(App& app);
void ShowInterfaceControls(App& app);
// The program's start, before the panels are built: when "ComSettings.cfg" names a line as
// the connection panel will show it, that line is opened (its server connection begun) and a
// stream left running is stopped at once, so that the pause the sensor needs after the stop
// passes while the windows are built. The first TryToConnect takes this link over: it reports
// the opening as its own and waits only what is left of the pause. Nothing is shown here.
void OpenLinkEarly(App& app);
void TryToConnect(App& app);
// `stopSentAt` >= 0: the stream was stopped on this link at that Timer() value already.
void IdentifySensor(App& app, double stopSentAt = -1);
void UpdateServerHistory(App& app);
void ChangeBaudrate(App& app);
void CBF_EditID(App& app);
// Switches the sensor's triggered transmission off; no answer is awaited.
void StopTrigRec(App& app);
// Fills the COM-port list with COM1 to COM4 and the ports this machine offers, and selects
// `selected` (listed as well when the machine does not report it). Asking the machine for its
// ports takes tens of milliseconds; with `askMachine` false only COM1 to COM4 and `selected`
// are listed, and the machine is asked when the connection panel is first shown.
void FillComPortList(App& app, unsigned short selected, bool askMachine = true);

// `connectButton` is the main window's CONNECT button, which opens the connection panel.
void ConnectConnectionCallbacks(App& app, QPushButton* connectButton);

}  // namespace varnek
