// Start-up and shutdown: the panels shown, the configuration read, one connection attempt.
#pragma once

#include <QString>

namespace varnek {

class App;

// The program's directory when it is writable (a portable install), otherwise the per-user
// configuration directory.
QString ChooseProjectDir();

// Shows the settings panel, the data panel and the main panel, then InitApplication.
void StartProgram(App& app);

// Everything between showing the main panel and starting the event loop.
void InitApplication(App& app);

// Ends the program's link: disconnects TCP (the serial port is left to the system).
void Shutdown(App& app);

}  // namespace varnek
