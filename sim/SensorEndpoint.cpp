/*
 * Turns line bytes into requests for the SensorModel and schedules its answers back out.
 * receiveBytes() buffers input and splits it into kBytesPerFrame frames for handleFrame(), which
 * asks the model and queues any answer with a due time. pump() drains that outbox in order; when
 * paced it releases each answer byte by byte at its rate, and lineFreeAtNs_ keeps successive
 * answers from overlapping. Subclasses supply the line through lineOpen(), writeToLine(),
 * lineUnderstood() and dropConnection().
 */
#include "sim/SensorEndpoint.h"

#include <QPointer>
#include <algorithm>
#include <chrono>

namespace varnek::sim {

namespace {
constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kNsPerMs = 1'000'000;
}  // namespace

SensorEndpoint::SensorEndpoint(SensorModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    sendTimer_.setSingleShot(true);
    sendTimer_.setTimerType(Qt::PreciseTimer);
    connect(&sendTimer_, &QTimer::timeout, this, &SensorEndpoint::pump);
    triggerTimer_.setInterval(kDefaultTriggerPeriodMs);
    triggerTimer_.setTimerType(Qt::PreciseTimer);
    connect(&triggerTimer_, &QTimer::timeout, this, &SensorEndpoint::onTriggerTick);
    connect(&garbageTimer_, &QTimer::timeout, this, &SensorEndpoint::onGarbageTick);
}

void SensorEndpoint::setTriggerPeriodMs(int ms) {
    triggerPeriodMs_ = std::max(ms, 0);
    if (triggerPeriodMs_ == 0) {
        triggerTimer_.stop();
        return;
    }
    triggerTimer_.setInterval(triggerPeriodMs_);
    // While the clocks are stopped, a new period is only stored and takes effect at the next
    // startTriggerClock().
    if (clocksRunning_ && !triggerTimer_.isActive()) triggerTimer_.start();
}

void SensorEndpoint::setGarbageBursts(int bytes, int periodMs) {
    garbageBytes_ = std::max(bytes, 0);
    garbageTimer_.stop();
    // A zero byte count or a non-positive period leaves the bursts stopped.
    if (garbageBytes_ == 0 || periodMs <= 0) return;
    garbageTimer_.setInterval(periodMs);
    if (clocksRunning_) garbageTimer_.start();
}

void SensorEndpoint::startTriggerClock() {
    clocksRunning_ = true;
    if (triggerPeriodMs_ > 0) triggerTimer_.start();
    // A QTimer's interval starts at 0, so garbage bursts begin only after setGarbageBursts() has
    // given a positive period.
    if (garbageBytes_ > 0 && garbageTimer_.interval() > 0) garbageTimer_.start();
}

void SensorEndpoint::stopTriggerClock() {
    clocksRunning_ = false;
    triggerTimer_.stop();
    garbageTimer_.stop();
}

std::int64_t SensorEndpoint::nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SensorEndpoint::nsPerByteAt(int baudIndex) {
    const int baud = SensorModel::baudRate(baudIndex);
    // For example, at 19200 baud this is 1,000,000,000 × 10 / 19200 = 520833 ns per byte; an
    // unknown rate gives 0, which means unpaced.
    return baud > 0 ? kNsPerSecond * kBitsPerByte / baud : 0;
}

void SensorEndpoint::resetLine() {
    input_.clear();
    outbox_.clear();
    sendTimer_.stop();
    lineFreeAtNs_ = 0;
}

void SensorEndpoint::receiveBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    const double t = SensorModel::now();
    // A partial request older than kStaleInputMs is handed to the model as its own fragment, with
    // its first arrival time, before the new bytes are appended.
    if (!input_.isEmpty() && (t - lastInputAt_) * 1000.0 > kStaleInputMs) {
        // The rest of that request never came: give it up (it stays in the record).
        const QByteArray fragment = input_;
        input_.clear();
        model_.respond(fragment, inputSince_);
        emit frameReceived(fragment);
    }
    if (input_.isEmpty()) inputSince_ = t;
    lastInputAt_ = t;
    input_.append(bytes);

    // Several requests may have arrived together; each keeps the arrival time of the read.
    QPointer<SensorEndpoint> self(this);
    // self detects the object being destroyed by a receiver of a signal emitted in handleFrame();
    // the lineOpen() test stops splitting once a dropped connection has closed the line.
    while (input_.size() >= kBytesPerFrame && lineOpen()) {
        const QByteArray frame = input_.left(kBytesPerFrame);
        input_.remove(0, kBytesPerFrame);
        handleFrame(frame, inputSince_);
        if (!self) return;
        // Frames after the first from the same read take the read's time rather than the older
        // start of the buffered request.
        inputSince_ = t;
    }
}

void SensorEndpoint::handleFrame(const QByteArray& frame, double receivedAt) {
    if (!lineUnderstood()) {
        model_.receiveGarbled(frame, receivedAt);
        emit frameReceived(frame);
        return;
    }
    const int baudBefore = model_.baudIndex();  // the answer leaves at the rate it came in
    const bool streamingBefore = model_.triggeredStreaming();
    const Answer a = model_.respond(frame, receivedAt);
    // When this request starts triggered streaming, restarting the timer puts the first trigger a
    // full period after it.
    if (model_.triggeredStreaming() && !streamingBefore && triggerPeriodMs_ > 0)
        triggerTimer_.start();  // new phase

    if (a.disconnect) {
        // Pending input and queued answers are discarded before the signal and before the subclass
        // drops the line.
        resetLine();
        emit frameReceived(frame);
        dropConnection();
        return;
    }
    if (!a.bytes.isEmpty()) {
        const auto arrivedNs =
            static_cast<std::int64_t>(receivedAt * static_cast<double>(kNsPerSecond));
        // The request's own time on the wire when paced.
        const std::int64_t wire = paced_ ? nsPerByteAt(baudBefore) * kBytesPerFrame : 0;
        // Never due before now: receivedAt is on the same clock but taken a moment earlier.
        const std::int64_t due =
            std::max(arrivedNs + wire, nowNs()) + std::int64_t{a.delayMs} * kNsPerMs;
        // For example, unpaced with delayMs 5, the answer is due 5,000,000 ns after the later of
        // arrival and now.
        enqueue(a.bytes, due, baudBefore);
    }
    emit frameReceived(frame);
}

void SensorEndpoint::enqueue(const QByteArray& bytes, std::int64_t dueNs, int baudIndex) {
    outbox_.push_back(Pending{bytes, dueNs, paced_ ? nsPerByteAt(baudIndex) : 0, -1, 0});
    // Only an entry into an empty queue starts pump(); later ones wait behind it until the send
    // timer reaches them.
    if (outbox_.size() == 1) pump();
}

void SensorEndpoint::pump() {
    while (!outbox_.empty()) {
        // A closed line discards the whole queue, not just the front answer.
        if (!lineOpen()) {
            resetLine();
            return;
        }
        Pending& p = outbox_.front();
        const std::int64_t now = nowNs();
        if (p.startNs < 0) {
            if (now < p.dueNs) {
                startSendTimer(p.dueNs - now);
                return;
            }
            // A paced answer begins no earlier than the previous one ended on the wire; an unpaced
            // one begins now.
            p.startNs = p.nsPerByte > 0 ? std::max(p.dueNs, lineFreeAtNs_) : now;
        }
        const auto size = static_cast<int>(p.bytes.size());
        int complete = size;
        // For example, at 520833 ns per byte and 1,100,000 ns since the start, 2 bytes are
        // complete and only those are written.
        if (p.nsPerByte > 0) {
            // A byte has arrived once its last bit is on the wire.
            complete = static_cast<int>(
                std::clamp<std::int64_t>((now - p.startNs) / p.nsPerByte, 0, size));
        }
        if (complete > p.written) {
            writeToLine(p.bytes.mid(p.written, complete - p.written));
            p.written = complete;
        }
        if (p.written < size) {
            // The timer is set for the moment the next byte's last bit would be on the wire.
            const std::int64_t next = p.startNs + std::int64_t{p.written + 1} * p.nsPerByte;
            startSendTimer(next - now);
            return;
        }
        if (p.nsPerByte > 0) lineFreeAtNs_ = p.startNs + std::int64_t{size} * p.nsPerByte;
        // Copied before pop_front() because p refers to the element being removed.
        const QByteArray sent = p.bytes;
        outbox_.pop_front();
        emit answerSent(sent);
    }
}

void SensorEndpoint::startSendTimer(std::int64_t waitNs) {
    // Rounds up to whole milliseconds so the timer never fires before a byte is due; negative
    // waits become 0.
    sendTimer_.start(
        static_cast<int>(std::max<std::int64_t>(0, (waitNs + kNsPerMs - 1) / kNsPerMs)));
}

void SensorEndpoint::onTriggerTick() {
    triggerNow();
}

void SensorEndpoint::triggerNow() {
    // Trigger output is skipped unless streaming is on and the line is open and understood.
    if (!model_.triggeredStreaming() || !lineOpen() || !lineUnderstood()) return;
    enqueue(model_.triggerBytes(), nowNs(), model_.baudIndex());
}

void SensorEndpoint::sendGarbage(int bytes) {
    if (bytes <= 0 || !lineOpen()) return;
    // Garbage, unlike trigger output, is sent even when the line's rate does not match the
    // model's.
    enqueue(model_.garbage(bytes), nowNs(), model_.baudIndex());
}

void SensorEndpoint::onGarbageTick() {
    sendGarbage(garbageBytes_);
}

}  // namespace varnek::sim
