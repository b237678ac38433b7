#include "app/acquisition/Acquisition.h"

#include <QPushButton>

#include "app/App.h"
#include "app/calibration/CalibrationDisplay.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/LiveDisplay.h"
#include "app/graphs/SignalGraphs.h"
#include "app/transfer/Transfer.h"
#include "core/Events.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/QueuedDisplays.h"

namespace varnek {
namespace {

// The pause of every pass; it bounds the request rate when the sensor answers at once.
constexpr double kLivePause = Seconds(timeouts::kLoopPause);

// The displays are set at most once per screen refresh (60 Hz) while the loop runs: frames
// come faster (about 95 a second), and a frame set between two refreshes is never seen but
// costs a repaint. When the loop ends (Stop, time-out, lost link), the last frame's values are
// set at once and the displays are unpaced again.
class PacedDisplays {
public:
    explicit PacedDisplays(QueuedDisplays& displays) : displays_(displays), before_(displays.Paced()) {
        displays_.SetPaced(true);
    }
    ~PacedDisplays() {
        displays_.SetPaced(before_);
        displays_.Flush();
    }
    PacedDisplays(const PacedDisplays&) = delete;
    PacedDisplays& operator=(const PacedDisplays&) = delete;

private:
    QueuedDisplays& displays_;
    bool before_;
};

}  // namespace

void RunAcquisition(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    if (!t.IsTcp()) t.FlushQueues();
    const PacedDisplays paced(app.live.displays);
    app.RunFlag = 1;
    while (app.RunFlag == 1) {
        r.CurrentCommand() = CmdGetData;
        BuildFrame(r, CmdGetData);
        t.ExchangeLiveFrame();
        if (t.RxRemaining != 0) {
            t.OnLinkTimeout();
        } else {
            const double start = app.live.probe != nullptr ? Timer() : 0.0;
            DecodeLiveFrame(r);
            CopyLiveData(r);
            UpdateCalibrationDisplay(app);
            UpdateLiveDisplays(app);
            UpdateSignalGraphs(app);
            if (app.live.probe != nullptr) app.live.probe->FrameShown(Timer() - start);
        }
        // Pending events first (the repaint of this frame among them, or of the frame before
        // when the displays wait for the next refresh), then whatever arrives until the pause
        // has elapsed: drawing takes its time from the pause, not on top of it.
        DelayWithEvents(kLivePause);
    }
}

void CBF_ButtonGo(App& app) {
    CommitPendingEdit();
    SetBusy(app, 1);
    ReadSettingsFromPanel(app);
    DrawTeachTableGraphs(app);
    RunAcquisition(app);
    SetBusy(app, 0);
}

void CBF_ButtonStop(App& app) { app.RunFlag = 0; }

void ConnectAcquisitionCallbacks(App& app, QPushButton* go, QPushButton* stop) {
    // A click while the loop runs would start a second loop inside the first; Go is dimmed
    // by the busy state, and its F11 shortcut goes through the same (dimmed) button.
    QObject::connect(go, &QPushButton::clicked, &app, [&app] { CBF_ButtonGo(app); });
    QObject::connect(stop, &QPushButton::clicked, &app, [&app] { CBF_ButtonStop(app); });
    app.Info(go, QStringLiteral(" Starts data transfer (R,G,B,X,Y,INT,C-No:,TEMP respectively \n R,G,B,s,i,M,C-No:,TEMP from sensor to PC. \n The data are shown in the displays, color bars and in the graph.\n\n Shortcut Key: F11. "));
    app.Info(stop, QStringLiteral(" Stops data transfer from sensor to PC.\n\n Shortcut Key: F12. "));
}

}  // namespace varnek
