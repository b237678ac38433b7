/*
 * Drives sensor command exchanges over a Transport: each sets the current command in LinkRecords,
 * builds the frame there, writes it and, where an answer is expected, checks RxRemaining, which
 * must be zero for a whole frame. Only complete frames are decoded into the image and LiveData.
 */
#include "core/SensorExchanges.h"

#include "core/Events.h"
#include "core/Transport.h"

namespace varnek {

void StartTriggeredStream(LinkRecords& r, Transport& t) {
    r.CurrentCommand() = CmdTrigRec;
    BuildFrame(r, CmdTrigRec, 1);
    t.WriteFrame(false);
}

void StopTriggeredStream(LinkRecords& r, Transport& t) {
    r.CurrentCommand() = CmdTrigRec;
    BuildFrame(r, CmdTrigRec, 0);
    t.FlushQueues();
    t.WriteFrame(false);
}

bool ReadSensorId(LinkRecords& r, Transport& t, QByteArray* id, double stopSentAt) {
    const double settle = Seconds(timeouts::kStopTriggerSettle);
    if (stopSentAt < 0) {
        StopTriggeredStream(r, t);
        DelayWithEvents(settle);
    } else {
        // With the stop sent 0.2 s ago and a settle of 0.5 s, 0.3 s remain to be waited.
        DelayWithEvents(stopSentAt + settle - Timer());  // nothing when the pause is over
    }

    r.CurrentCommand() = CmdGetId;
    BuildFrame(r, CmdGetId);
    // Over TCP the queues are kept and the longer identification time-out applies.
    if (t.IsTcp()) {
        t.WriteFrame();
        t.AwaitAnswer(t.identifyTcpTimeout);
    } else {
        t.FlushQueues();
        t.WriteFrame();
        t.AwaitAnswer(t.answerTimeout);
    }
    // Only this exchange reports a short answer through OnLinkTimeout itself.
    if (t.RxRemaining != 0) {
        t.OnLinkTimeout();
        return false;
    }
    *id = QByteArray(reinterpret_cast<const char*>(r.RxFrame.data()), kFrameBytes);
    return true;
}

QString SensorIdText(const QByteArray& id) {
    const qsizetype zero = id.indexOf('\0');
    return QString::fromLatin1(zero >= 0 ? id.left(zero) : id);
}

bool ExchangeDataFrame(LinkRecords& r, Transport& t) {
    r.CurrentCommand() = CmdGetData;
    BuildFrame(r, CmdGetData);
    t.ExchangeLiveFrame();
    if (t.RxRemaining != 0) return false;
    DecodeLiveFrame(r);
    CopyLiveData(r);
    return true;
}

bool AwaitStreamDataFrame(LinkRecords& r, Transport& t) {
    t.AwaitStreamFrame();
    if (t.RxRemaining != 0) return false;
    DecodeLiveFrame(r);
    // Decoding comes first, so a frame with another header still reaches the image, but not
    // LiveData.
    if (r.image[image::kDataFrame] != kAnswerHeader) return false;
    CopyLiveData(r);
    return true;
}

}  // namespace varnek
