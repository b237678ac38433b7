/*
 * Drives one link through the event loop with a single QTimer that serves both waits. Open hands
 * over to OpenTcp or OpenSerial, and each outcome ends in Opened, which runs and clears the
 * `opened_` callback. Exchange drops stale input, writes TxFrame and starts the answer time-out;
 * TakeInput fills RxFrame until Answered runs and clears `answered_`. Because each callback is
 * cleared before it runs, a callback may start the next Open or Exchange on the same object.
 */
#include "core/AsyncExchange.h"

#include <QDateTime>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "core/Events.h"

namespace varnek {
namespace {

// Our codes (Transport::TcpErrorText) for a connection that cannot be tried or did not come.
constexpr int kTcpInvalidParameter = -9;
constexpr int kTcpTimeOut = -11;
constexpr int kComInvalidPort = -2;

// Rounds to the nearest millisecond, never below 1: 1.5 s gives 1500, and 0.0004 s gives 0, which
// is raised to 1.
int Milliseconds(double seconds) {
    return std::max(1, static_cast<int>(seconds * 1000.0 + 0.5));
}

}  // namespace

AsyncExchange::AsyncExchange(LinkRecords& records, QObject* parent)
    : QObject(parent), records_(records), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the answer time-out is never cut short.
    timer_->setTimerType(Qt::PreciseTimer);
    // `opened_` is tested first, so a time-out while a connection is pending counts as a failed
    // open rather than a missing answer.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (opened_) {
            OpenResult = kTcpTimeOut;
            Opened(false);
        } else if (answered_) {
            Answered(false);
        }
    });
}

// Close also stops the timer, so no time-out can reach a callback after destruction.
AsyncExchange::~AsyncExchange() {
    Close();
}

void AsyncExchange::Close() {
    // Signals are cut before abort, so the socket's own disconnected and error signals do not
    // reach the handlers. deleteLater lets Close run from inside one of the device's signal
    // chains.
    if (tcp_ != nullptr) {
        tcp_->disconnect(this);
        tcp_->abort();
        tcp_->deleteLater();
        tcp_ = nullptr;
    }
    if (serial_ != nullptr) {
        serial_->disconnect(this);
        serial_->close();
        serial_->deleteLater();
        serial_ = nullptr;
    }
    // Stopping the timer here keeps a time-out left from the old link from firing into a new Open.
    timer_->stop();
}

void AsyncExchange::Open(const LinkSettings& settings, const QString& devicePath,
                         std::function<void(bool)> done) {
    // Any previous link is torn down first, and `opened_` is set before the socket exists, because
    // the error handler ignores errors while it is empty.
    Close();
    opened_ = std::move(done);
    if (settings.InterfaceType == kInterfaceTcp)
        OpenTcp(settings);
    else
        OpenSerial(settings, devicePath);
}

void AsyncExchange::OpenTcp(const LinkSettings& settings) {
    ServerClosed = false;
    tcp_ = new QTcpSocket(this);
    connect(tcp_, &QTcpSocket::readyRead, this, &AsyncExchange::TakeInput);
    connect(tcp_, &QTcpSocket::connected, this, [this] { Opened(true); });
    connect(tcp_, &QTcpSocket::disconnected, this, [this] { ServerClosed = true; });
    connect(tcp_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (!opened_) return;  // after the opening a failure shows as a missing answer
        OpenResult = static_cast<std::int16_t>(Transport::TcpErrorCode(e));
        Opened(false);
    });
    const QString host = settings.ServerName.trimmed();
    // Bad parameters are reported through a queued call, so `done` never runs inside Open.
    if (host.isEmpty() || settings.PortNumber <= 0 || settings.PortNumber > 65535) {
        OpenResult = kTcpInvalidParameter;
        QMetaObject::invokeMethod(
            this, [this] { Opened(false); }, Qt::QueuedConnection);
        return;
    }
    // The connect time-out is armed before connectToHost, so even an attempt that never signals
    // ends in Opened(false).
    timer_->start(Milliseconds(tcpConnectTimeout));
    tcp_->connectToHost(host, static_cast<quint16>(settings.PortNumber));
}

void AsyncExchange::OpenSerial(const LinkSettings& settings, const QString& devicePath) {
    serial_ = new QSerialPort(this);
    connect(serial_, &QSerialPort::readyRead, this, &AsyncExchange::TakeInput);
    bool ok = false;
    if (devicePath.isEmpty()) {
        OpenResult = kComInvalidPort;
    } else {
        serial_->setPortName(devicePath);
        serial_->setReadBufferSize(0);  // as Transport: a limited buffer can stop reading
        if (serial_->open(QIODevice::ReadWrite)) {
            // 8 data bits, no parity, 1 stop bit, no handshake; errors of line settings that a
            // pseudo-terminal refuses do not matter for the frames.
            serial_->setBaudRate(Transport::BaudRate(settings.BaudIndex));
            serial_->setDataBits(QSerialPort::Data8);
            serial_->setParity(QSerialPort::NoParity);
            serial_->setStopBits(QSerialPort::OneStop);
            serial_->setFlowControl(QSerialPort::NoFlowControl);
            // Drops any error left by the setters above, so a refused line setting is not read as
            // a link failure later.
            serial_->clearError();
            ok = true;
        } else {
            OpenResult =
                static_cast<std::int16_t>(Transport::SerialOpenErrorCode(serial_->error()));
        }
    }
    // Queued for success and failure alike, so `done` always runs later from the event loop.
    QMetaObject::invokeMethod(
        this, [this, ok] { Opened(ok); }, Qt::QueuedConnection);
}

void AsyncExchange::Opened(bool ok) {
    timer_->stop();
    // A second outcome after the first, such as an error arriving after the time-out, finds
    // `opened_` empty and is ignored.
    if (!opened_) return;
    if (ok) {
        OpenResult = 0;
        OpenStatus.clear();
    } else {
        OpenStatus =
            IsTcp() ? Transport::TcpErrorText(OpenResult) : Transport::ComErrorText(OpenResult);
        // Aborting stops a connection attempt that is still pending, so it cannot complete after
        // the caller was told it failed.
        if (tcp_ != nullptr) tcp_->abort();
    }
    // The callback is moved out and cleared before it runs, so it may call Open again and set a
    // fresh `opened_` without that being overwritten.
    const auto done = std::move(opened_);
    opened_ = nullptr;
    done(ok);
}

void AsyncExchange::DropInput() {
    QIODevice* device = tcp_ != nullptr ? static_cast<QIODevice*>(tcp_) : serial_;
    if (device == nullptr) return;
    const QByteArray stale = device->readAll();
    // readAll empties Qt's buffer; clearing Input also discards bytes the driver still holds.
    if (serial_ != nullptr) serial_->clear(QSerialPort::Input);
    if (trace_ && !stale.isEmpty())
        Report(TraceKind::Dropped, reinterpret_cast<const std::uint8_t*>(stale.constData()),
               static_cast<int>(stale.size()));
}

void AsyncExchange::StopStreamThen(std::function<void()> then) {
    // The frame carries argument 0, and Write awaits no answer; the delay then gives the device
    // time to end the stream.
    records_.CurrentCommand() = CmdTrigRec;
    BuildFrame(records_, CmdTrigRec, 0);
    Write();
    // Precise: a coarse timer may end the moment early.
    QTimer::singleShot(timeouts::kStopTriggerSettle, Qt::PreciseTimer, this, std::move(then));
}

void AsyncExchange::Write() {
    // The command is taken from the frame before the open check, so the trace names it even when
    // nothing is sent.
    requestCommand_ = FrameWord(records_.TxFrame, 1);
    if (trace_) Report(TraceKind::Sent, records_.TxFrame.data(), kFrameBytes);
    // Results of the write are not evaluated: a failed write shows as a missing answer.
    const char* data = reinterpret_cast<const char*>(records_.TxFrame.data());
    QIODevice* device = tcp_ != nullptr ? static_cast<QIODevice*>(tcp_) : serial_;
    // For TCP, only a connected socket counts as open.
    const bool open = tcp_ != nullptr ? tcp_->state() == QAbstractSocket::ConnectedState
                                      : serial_ != nullptr && serial_->isOpen();
    if (!open) return;
    device->write(data, kFrameBytes);
    // Flushing pushes the frame out now instead of at the next pass of the event loop.
    if (tcp_ != nullptr)
        tcp_->flush();
    else
        serial_->flush();
}

void AsyncExchange::Exchange(std::function<void(bool)> done) {
    // Stale bytes are dropped before the write, so nothing left from an earlier frame is counted
    // as part of this answer.
    DropInput();
    received_ = 0;
    answered_ = std::move(done);
    Write();
    // The elapsed time in the trace is measured from just after the write.
    sentAt_ = Timer();
    timer_->start(Milliseconds(answerTimeout));
}

void AsyncExchange::TakeInput() {
    if (!answered_) {  // nothing awaited: read and drop
        DropInput();
        return;
    }
    auto* rx = reinterpret_cast<char*>(records_.RxFrame.data());
    if (tcp_ != nullptr) {
        // Only what the answer still misses; the rest waits for the drop before the next frame.
        const qint64 n = tcp_->read(rx + received_, kFrameBytes - received_);
        if (n > 0) received_ += static_cast<int>(n);
        if (received_ == kFrameBytes) Answered(true);
        return;
    }
    // Everything that came: more than 36 bytes at once is a failure, as on the window's queue.
    const QByteArray bytes = serial_->readAll();
    // Copies only what still fits in RxFrame, but `received_` counts every byte. For example, 20
    // bytes and then 20 more make 40, and the answer fails as over-long.
    const int room = kFrameBufferBytes - std::min(received_, kFrameBufferBytes);
    std::copy_n(bytes.constData(), std::min<qsizetype>(room, bytes.size()), rx + received_);
    received_ += static_cast<int>(bytes.size());
    // A short answer stays below 36 here and is ended by the timer.
    if (received_ >= kFrameBytes) Answered(received_ == kFrameBytes);
}

void AsyncExchange::Answered(bool ok) {
    timer_->stop();
    if (trace_) {
        // A failure with more than 36 bytes is traced as over-long; any shorter answer, including
        // none, is traced as a time-out.
        const TraceKind kind = ok                        ? TraceKind::Received
                               : received_ > kFrameBytes ? TraceKind::Overlong
                                                         : TraceKind::Timeout;
        Report(kind, records_.RxFrame.data(), received_, Timer() - sentAt_);
    }
    const auto done = std::move(answered_);
    answered_ = nullptr;
    done(ok);
}

void AsyncExchange::Report(TraceKind kind, const std::uint8_t* bytes, int count, double detail) {
    TraceEvent e;
    e.kind = kind;
    // Dropped bytes answer no frame, so no command is recorded for them.
    e.command = kind == TraceKind::Dropped ? Word{0} : requestCommand_;
    e.byteCount = count;
    e.detail = detail;
    e.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    // `byteCount` keeps the true count, but at most 36 bytes are copied into the event.
    std::copy_n(bytes, std::clamp(count, 0, kFrameBytes), e.bytes.begin());
    trace_->Trace(e);
}

}  // namespace varnek
