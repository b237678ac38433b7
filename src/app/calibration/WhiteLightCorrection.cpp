#include "app/calibration/WhiteLightCorrection.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/App.h"
#include "app/acquisition/Acquisition.h"
#include "app/calibration/CalibrationDisplay.h"
#include "app/calibration/CalibrationFactors.h"
#include "app/calibration/CalibrationPanels.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "toolkit/Colours.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/WordSpin.h"

namespace varnek {
namespace {

// The cube-root table travels in frames of at most 14 entries after the address and count.
constexpr int kTableChunk = kFrameWordCount - 4;

// A plain timed wait: no events are processed, so nothing can run in between.
void PlainWait(double seconds) {
    Sleep(static_cast<int>(seconds * 1000.0 + 0.5));
}

void Message(App& app, const char* title, const char* text) {
    app.popups.MessagePopup(QString::fromLatin1(title), QString::fromLatin1(text));
}

bool Confirm(App& app, const char* title, const char* text) {
    return app.popups.ConfirmPopup(QString::fromLatin1(title), QString::fromLatin1(text)) == 1;
}

}  // namespace

CalculationOutcome AverageRawFrames(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    CalibrationPanel& p = *app.CALIBP1;
    app.RunFlag = 0;  // a live loop that is running ends when control returns to it
    t.FlushQueues();
    if (!Confirm(app, "CONFIRM CALCULATION!",
                 " Are you sure, that you have selected \n the right calibration parameters? ")) {
        Message(app, "INFO!",
                "Please insert the right values and press \n CALCULATE CALIBRATION FACTORS again.");
        return CalculationOutcome::Declined;
    }
    // Stop, the first lost frame (OnLinkTimeout) and the end of the program clear RunFlag and
    // end the averaging: means of fewer frames than counted would give wrong factors.
    app.RunFlag = 1;
    RawSums sums;
    for (int i = 0; i < kAveragedFrames && app.RunFlag == 1; ++i) {
        if (i % 5 == 0) SetButtonColor(p.buttonCalcCF, (i / 5) % 2 == 0 ? kRed : kLightGrey);
        r.CurrentCommand() = CmdGetData;
        BuildFrame(r, CmdGetData);
        t.ExchangeLiveFrame();
        if (t.RxRemaining != 0) {
            t.OnLinkTimeout();
            break;
        }
        DecodeLiveFrame(r);
        CopyLiveData(r);
        UpdateCalibrationDisplay(app);
        sums.Add(r.live.RawRed, r.live.RawGreen, r.live.RawBlue, p.rawDelta);
        DelayWithEvents(p.pauses.betweenFrames);
    }
    SetButtonColor(p.buttonCalcCF, kLightGrey);
    if (app.RunFlag == 0 || p.closing) return CalculationOutcome::Ended;
    app.RunFlag = 0;
    p.means = RawMeans::Of(sums);
    return EvaluateCalibrationFactors(app) ? CalculationOutcome::Accepted
                                           : CalculationOutcome::Refused;
}

bool EvaluateCalibrationFactors(App& app) {
    CalibrationPanel& p = *app.CALIBP1;
    const FactorCalculation result = CalculateCalibrationFactors(
        p.editSetValue->GetValue(), p.editMaxDelta->GetValue(), p.means);
    switch (result.verdict) {
        case FactorVerdict::DeltaTooHigh:
            Message(app, "ATTENTION!",
                    " The maximum delta of the raw data values RED,GREEN and BLUE is to high. \n "
                    "Calibration is not possible. \n Verify, that the sensor shines on a WHITE "
                    "target! \n Increase MAXIMUM DELTA OF RAW DATAS! ");
            return false;
        case FactorVerdict::OutOfRange:
            Message(app, "ATTENTION!",
                    " One of the calibration factor is out of range. \n Calibration is not "
                    "possible. \n Verify, that the senor shines on a WHITE target! \n Choose a "
                    "proper POWER value. ");
            return false;
        case FactorVerdict::Accepted:
            break;
    }
    p.editCFR->SetValue(result.factors[0]);
    p.editCFG->SetValue(result.factors[1]);
    p.editCFB->SetValue(result.factors[2]);
    return true;
}

void SendCalibrationFactors(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    const CalibrationPanel& p = *app.CALIBP1;
    r.calibrationFactors = {p.editCFR->GetValue(), p.editCFG->GetValue(), p.editCFB->GetValue()};
    t.FlushQueues();
    r.CurrentCommand() = CmdSendCF;
    BuildFrame(r, CmdSendCF);
    t.WriteFrame();
    t.ExpectEcho(5);  // the command word and the three factors come back
}

void GetCalibrationValues(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    app.RunFlag = 0;
    t.FlushQueues();
    r.CurrentCommand() = CmdGetCF;
    BuildFrame(r, CmdGetCF);
    t.WriteFrame();
    t.AwaitAnswer(t.answerTimeout);
    if (t.RxRemaining != 0) {
        t.OnLinkTimeout();
        return;
    }
    // Only the length counts: neither the header nor the echo is compared.
    DecodeAnswer(r);
    const auto word = [&r](int k) { return r.image[static_cast<std::size_t>(k)]; };
    CalibrationPanel& factors = *app.CALIBP1;
    factors.editCFR->SetValue(word(2));
    factors.editCFG->SetValue(word(3));
    factors.editCFB->SetValue(word(4));
    OffsetPanel& offsets = *app.CALIBP2;
    offsets.editRedOffset->SetValue(word(5));
    offsets.editGreenOffset->SetValue(word(6));
    offsets.editBlueOffset->SetValue(word(7));
}

void SendCubeRootTable(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    BuildCubeRootTable(r);
    t.FlushQueues();
    r.CurrentCommand() = CmdTableStart;
    BuildFrame(r, CmdTableStart, 0, kCubeRootAddress);
    t.WriteFrame();
    t.ExpectEcho(2);
    if (r.LinkOk() == 0) return;
    PlainWait(app.CALIBP1->pauses.afterTableStart);

    // 18 frames of 14 entries and one of 4: each entry once.
    r.CurrentCommand() = CmdTableWrite;
    for (int first = 0; first < kCubeRootEntries; first += kTableChunk) {
        const int count = std::min(kTableChunk, kCubeRootEntries - first);
        BuildFrame(r, CmdTableWrite, static_cast<Word>(first),
                   static_cast<Word>(kCubeRootAddress + first), static_cast<Word>(count));
        t.WriteFrame();
        t.ExpectEcho(count + 4);  // command, address, count and the entries
        if (r.LinkOk() == 0) return;
    }
}

void CBF_ButtonCalcCF(App& app) {
    CommitPendingEdit();
    if (!Confirm(app, "SEND POWER",
                 " Make sure, that the sensor shines on a WHITE target! \n Select a proper POWER "
                 "value that the RAW DATAS are within the dynamic range.  \n Repeat as long as "
                 "the intensity for the RAW DATAS is NOT OK."))
        return;
    CalibrationPanel& p = *app.CALIBP1;
    SetBusy(app, 1);
    const CalculationOutcome outcome = AverageRawFrames(app);
    // Only new factors go out: the sensor keeps its own when the calculation was declined or
    // refused (the fields may hold values it never had, 1024 at start).
    if (outcome == CalculationOutcome::Accepted && !p.closing) {
        SendCalibrationFactors(app);
        PlainWait(p.pauses.afterFactors);
        if (app.link.LinkOk() == 1) SendCubeRootTable(app);
        PlainWait(p.pauses.afterFactors);
        // The message says the factors were sent: it follows only a send that the sensor
        // acknowledged, factors and table alike. A failed one has shown "TIMEOUT" instead.
        if (app.link.LinkOk() == 1)
            Message(app, "CALIBRATION PASSED!",
                    " Calibration successful! \n Calibration factors were sent to the EEPROM of "
                    "the sensor. \n GO mode will be activated. ");
    }
    // GO mode until it is stopped; not after an averaging that was stopped or lost its link,
    // nor when the program is ending, which nothing would stop.
    if (outcome != CalculationOutcome::Ended && !p.closing) RunAcquisition(app);
    SetBusy(app, 0);
}

void CBF_ButtonSendCF(App& app) {
    CommitPendingEdit();
    SetBusy(app, 1);
    SendCalibrationFactors(app);
    SetBusy(app, 0);
}

void CBF_ButtonGetCF(App& app) {
    CommitPendingEdit();
    SetBusy(app, 1);
    GetCalibrationValues(app);
    SetBusy(app, 0);
}

void ConnectWhiteLightCallbacks(App& app) {
    CalibrationPanel& p = *app.CALIBP1;
    const auto onClick = [&app](QPushButton* b, void (*action)(App&)) {
        QObject::connect(b, &QPushButton::clicked, &app, [&app, action] { action(app); });
    };
    onClick(p.buttonCalcCF, CBF_ButtonCalcCF);
    onClick(p.buttonSendCF, CBF_ButtonSendCF);
    onClick(p.buttonGetCF, CBF_ButtonGetCF);

    app.Info(p.buttonCalcCF,
             QStringLiteral(" Calculate the calibration factors for RED, GREEN and BLUE. "));
    app.Info(p.buttonSendCF, QStringLiteral(" Calibration factors for RED,GREEN and BLUE will be "
                                            "send to the EEPROM of the sensor."));
    app.Info(p.buttonGetCF,
             QStringLiteral(
                 " Calibration factors for RED,GREEN and BLUE will be read from the sensor."));
    for (QWidget* field : {static_cast<QWidget*>(p.editCFR), static_cast<QWidget*>(p.editCFG),
                           static_cast<QWidget*>(p.editCFB)})
        app.Info(field, QStringLiteral(" Edit Box for the calibration factor. "));
    app.Info(p.editSetValue, QStringLiteral(" Choose the setvalue for RED,GREEN and BLUE. "));
    app.Info(p.editMaxDelta,
             QStringLiteral(" Choose the maximum DELTA value of RED,GREEN and BLUE. "));
    // Both groups show the raw values; the bars carry the rule of the calibrated values.
    for (QWidget* display : p.rawDisplays)
        app.Info(display, QStringLiteral(" Displays the RAW values of RED, GREEN and BLUE."));
    for (QWidget* bar : p.rawBars)
        app.Info(bar, QStringLiteral(" Displays the calibrated values of RED, GREEN and BLUE. \n "
                                     "Formula: CALIBRATED DATA = (RAW DATA * CF) / 1024 "));
    app.Info(
        p.dispRawDelta,
        QStringLiteral(" Displays the delta of the raw values of RED, GREEN and BLUE. \n Delta is "
                       "the peak to peak value of the lowest number of RED, GREEN or BLUE \n and "
                       "the highest number of RED, GREEN or BLUE of the RAW-DATAS."));

    QObject::connect(&app, &App::quitRequested, &p, [&p] { p.closing = true; });
}

}  // namespace varnek
