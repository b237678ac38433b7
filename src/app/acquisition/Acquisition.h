// Live mode: Go (F11) asks the sensor for one data frame after the other and hands each to the
// displays, the white-light correction panel and the graphs, until something clears RunFlag;
// Stop (F12) clears it.
#pragma once

class QPushButton;

namespace varnek {

class App;

// The live loop; returns when RunFlag is 0. Each pass: one CmdGetData exchange; a complete
// answer is decoded and shown, an incomplete one ends the loop through OnLinkTimeout; then the
// 10 ms pause, spent handling events (painting included).
void RunAcquisition(App& app);

// Go: busy state, settings from the panel, the teach-table figures, then the loop.
void CBF_ButtonGo(App& app);
void CBF_ButtonStop(App& app);

// Go and Stop are the main window's buttons.
void ConnectAcquisitionCallbacks(App& app, QPushButton* go, QPushButton* stop);

// Time spent on each good frame's displays and graphs, for measuring (the bench installs one).
struct LiveFrameProbe {
    virtual ~LiveFrameProbe() = default;
    virtual void FrameShown(double seconds) = 0;
};

}  // namespace varnek
