// What the TCP and the pseudo-terminal front ends share: cutting the incoming byte stream into
// 36-byte requests, answering them through the model, sending answers in order (late when a
// Delay fault asks for it, at the line's byte rate when paced), the triggered stream and
// unsolicited bursts of garbage bytes.
// Event-driven throughout, so it runs in the same thread as a program under test.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>

#include "sim/SensorModel.h"

namespace varnek::sim {

class SensorEndpoint : public QObject {
    Q_OBJECT
public:
    // Period of the trigger events while triggered streaming is on.
    static constexpr int kDefaultTriggerPeriodMs = 500;
    // A partial request older than this is dropped when new bytes arrive, so that the sensor
    // falls back into step with the frames after a broken one.
    static constexpr int kStaleInputMs = 200;

    SensorModel& model() const { return model_; }

    // Period of the trigger events; 0 = none by the clock, only triggerNow().
    void setTriggerPeriodMs(int ms);
    int triggerPeriodMs() const { return triggerPeriodMs_; }
    // One trigger event now (what SensorModel::triggerBytes gives, in one write), if
    // triggered streaming is on and the line is open and understood.
    void triggerNow();

    // Sends `bytes` random bytes now, unsolicited, behind any answer already queued.
    void sendGarbage(int bytes);
    // Answers or bytes queued that have not gone out yet (a Delay fault holds them back).
    bool outputPending() const { return !outbox_.empty(); }
    // A burst of `bytes` random bytes every `periodMs` while the line is open; 0 = none.
    void setGarbageBursts(int bytes, int periodMs);

signals:
    // A request (or a dropped fragment) has been recorded in model().received() and handled.
    void frameReceived(const QByteArray& bytes);
    // An answer or trigger frame has been written to the line completely.
    void answerSent(const QByteArray& bytes);

protected:
    SensorEndpoint(SensorModel& model, QObject* parent);

    // Called by the front end with bytes read from the line.
    void receiveBytes(const QByteArray& bytes);
    // Forgets partial input and unsent output (new client, line closed).
    void resetLine();
    // Starts and stops the trigger and garbage clocks with the line.
    void startTriggerClock();
    void stopTriggerClock();
    // Writes answers at the byte rate of the model's baud index (10 bits per byte), and starts
    // each answer only after the request would have taken its own wire time to arrive.
    void setPacedOutput(bool on) { paced_ = on; }
    bool pacedOutput() const { return paced_; }

    virtual bool lineOpen() const = 0;
    virtual void writeToLine(const QByteArray& bytes) = 0;
    virtual void dropConnection() = 0;
    // False when the sensor cannot understand the line (wrong baud rate): requests are then
    // recorded as garbled and neither answered nor acted on, and trigger frames are not sent.
    virtual bool lineUnderstood() const { return true; }

private:
    struct Pending {
        QByteArray bytes;
        std::int64_t dueNs = 0;      // earliest start
        std::int64_t nsPerByte = 0;  // 0 = all at once
        std::int64_t startNs = -1;   // start of transmission once begun
        int written = 0;
    };

    void handleFrame(const QByteArray& frame, double receivedAt);
    void enqueue(const QByteArray& bytes, std::int64_t dueNs, int baudIndex);
    void pump();
    void startSendTimer(std::int64_t waitNs);
    void onTriggerTick();
    void onGarbageTick();
    static std::int64_t nowNs();
    static std::int64_t nsPerByteAt(int baudIndex);

    SensorModel& model_;
    QByteArray input_;
    double inputSince_ = 0;  // arrival of the first byte of input_
    double lastInputAt_ = 0;
    std::deque<Pending> outbox_;
    std::int64_t lineFreeAtNs_ = 0;  // paced: when the previous answer has left the line
    QTimer sendTimer_;
    QTimer triggerTimer_;
    QTimer garbageTimer_;
    int triggerPeriodMs_ = kDefaultTriggerPeriodMs;
    int garbageBytes_ = 0;
    bool clocksRunning_ = false;
    bool paced_ = false;
};

}  // namespace varnek::sim
