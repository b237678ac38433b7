/*
 * Button handlers for the offset panel: each commits a pending edit, then runs one sensor exchange
 * inside the busy state. CalculateOffsets sends CmdGetOffset and copies answer words 2 to 4 into
 * the red, green and blue fields and displays. SendOffsets writes the three fields with
 * CmdSendOffset, and the cube-root table follows only when that send is acknowledged. GET OFFSET
 * reuses GetCalibrationValues from the white-light correction. ConnectOffsetCallbacks wires the
 * three buttons and sets the info texts.
 */
#include "app/calibration/OffsetCalibration.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/App.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/calibration/WhiteLightCorrection.h"
#include "core/Popups.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/PendingEdit.h"
#include "toolkit/WordSpin.h"

namespace varnek {

void CalculateOffsets(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    // Queued bytes are flushed first so that leftovers are not read as part of the answer to this
    // command.
    t.FlushQueues();
    r.CurrentCommand() = CmdGetOffset;
    BuildFrame(r, CmdGetOffset);
    t.WriteFrame();
    t.AwaitAnswer(t.answerTimeout);
    // A nonzero RxRemaining means the answer did not arrive in full within answerTimeout;
    // OnLinkTimeout reports it, and the fields and displays keep their old values.
    if (t.RxRemaining != 0) {
        t.OnLinkTimeout();
        return;
    }
    // Only the length counts: neither the header nor the echo is compared.
    DecodeAnswer(r);
    OffsetPanel& p = *app.CALIBP2;
    WordSpin* const fields[] = {p.editRedOffset, p.editGreenOffset, p.editBlueOffset};
    QLineEdit* const displays[] = {p.dispRedOffset, p.dispGreenOffset, p.dispBlueOffset};
    for (int c = 0; c < 3; ++c) {
        // Words 2, 3 and 4 of the decoded answer are red, green and blue. For example, c = 1 reads
        // image[3] into the green field and the green display.
        const Word offset = r.image[static_cast<std::size_t>(2 + c)];
        fields[c]->SetValue(offset);
        ShowNumber(displays[c], offset);
    }
}

void SendOffsets(App& app) {
    Transport& t = app.transport;
    LinkRecords& r = app.link;
    const OffsetPanel& p = *app.CALIBP2;
    r.offsets = {p.editRedOffset->GetValue(), p.editGreenOffset->GetValue(),
                 p.editBlueOffset->GetValue()};
    t.FlushQueues();
    r.CurrentCommand() = CmdSendOffset;
    BuildFrame(r, CmdSendOffset);
    t.WriteFrame();
    t.ExpectEcho(2);  // header and command word; the offsets themselves are not compared
}

void CBF_ButtonCalcOffset(App& app) {
    CommitPendingEdit();
    if (app.popups.ConfirmPopup(QStringLiteral("CALCULATE OFFSET"),
                                QStringLiteral("Make sure that transmitter is off. POWER=0.")) != 1)
        return;
    // CalculateOffsets returns normally on a timeout too, so SetBusy(app, 0) is always reached
    // once the operator has confirmed.
    SetBusy(app, 1);
    CalculateOffsets(app);
    SetBusy(app, 0);
}

void CBF_ButtonSendOffset(App& app) {
    CommitPendingEdit();
    SetBusy(app, 1);
    SendOffsets(app);
    // The cube-root table goes out only when the sensor acknowledged the offsets (LinkOk() == 1).
    if (app.link.LinkOk() == 1) SendCubeRootTable(app);
    SetBusy(app, 0);
}

void CBF_ButtonGetOffset(App& app) {
    CommitPendingEdit();
    SetBusy(app, 1);
    // GetCalibrationValues reads the factors and the offsets in one CmdGetCF exchange, so the
    // factor fields of the white-light panel change as well.
    GetCalibrationValues(app);
    SetBusy(app, 0);
}

void ConnectOffsetCallbacks(App& app) {
    OffsetPanel& p = *app.CALIBP2;
    const auto onClick = [&app](QPushButton* b, void (*action)(App&)) {
        // With app as the context object, Qt drops the connection when app is destroyed; the
        // action pointer is captured by value.
        QObject::connect(b, &QPushButton::clicked, &app, [&app, action] { action(app); });
    };
    onClick(p.buttonCalcOffset, CBF_ButtonCalcOffset);
    onClick(p.buttonSendOffset, CBF_ButtonSendOffset);
    onClick(p.buttonGetOffset, CBF_ButtonGetOffset);

    app.Info(p.buttonCalcOffset,
             QStringLiteral(" Detect the offset values for RED, GREEN and BLUE. "));
    app.Info(
        p.buttonSendOffset,
        QStringLiteral(
            " Offset values for RED,GREEN and BLUE will be send to the EEPROM of the sensor."));
    app.Info(p.buttonGetOffset,
             QStringLiteral(" Offset values for RED,GREEN and BLUE will be read from the sensor."));
    for (QWidget* field :
         {static_cast<QWidget*>(p.editRedOffset), static_cast<QWidget*>(p.editGreenOffset),
          static_cast<QWidget*>(p.editBlueOffset)})
        app.Info(field, QStringLiteral(" Edit Box for the offset values. "));
    for (QWidget* display : {p.dispRedOffset, p.dispGreenOffset, p.dispBlueOffset})
        app.Info(display, QStringLiteral(" Displays the offset values. "));
}

}  // namespace varnek
