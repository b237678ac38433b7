// Exchanges that the window and varnek-cli share besides the parameter transfer: switching a
// triggered stream off, the identification, and one live data frame.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/ParameterImage.h"

namespace varnek {

class Transport;

// CmdTrigRec 1: the sensor sends a data frame on each trigger from now on. Written without
// flushing the queues first; no answer is awaited.
void StartTriggeredStream(LinkRecords& r, Transport& t);

// CmdTrigRec 0 (after flushing the serial queues); no answer is awaited and LinkOk is not
// touched. Stops a triggered stream that may still run from a recording.
void StopTriggeredStream(LinkRecords& r, Transport& t);

// The identification: StopTriggeredStream, a short pause for the stream to end, then CmdGetId
// (TCP: 5.0 s for the answer; RS-232: the queues flushed first, 3.0 s). True with the 36 bytes
// of the answer in `id`; false after OnLinkTimeout. `stopSentAt` >= 0: the stream was
// already stopped on this link at that Timer() value, and only what is left of the pause is
// waited before CmdGetId.
bool ReadSensorId(LinkRecords& r, Transport& t, QByteArray* id, double stopSentAt = -1);

// The identification as it is shown: the answer up to its first zero byte.
QString SensorIdText(const QByteArray& id);

// One CmdGetData exchange; a complete answer is decoded into the image and LiveData. Returns
// whether it was complete; the caller decides what a failure means (OnLinkTimeout has not run).
bool ExchangeDataFrame(LinkRecords& r, Transport& t);

// The triggered stream (after CmdTrigRec 1): waits, without a time-out, for the next frame the
// sensor sends by itself (Transport::AwaitStreamFrame) and decodes it. True when one whole frame
// came that starts with the answer header (it is then in LiveData); false for anything else
// (short or excess input, another header, RunFlag cleared), which is dropped.
bool AwaitStreamDataFrame(LinkRecords& r, Transport& t);

}  // namespace varnek
