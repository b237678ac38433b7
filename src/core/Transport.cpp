#include "core/Transport.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QTcpSocket>
#include <algorithm>

#include "core/Events.h"
#include "core/Popups.h"

namespace varnek {
namespace {

using std::chrono::milliseconds;

// Waits for the next event, but no longer than until `deadline` (seconds on Timer()).
void WaitUntil(double deadline) {
    const double left = deadline - Timer();
    WaitForEvents(milliseconds(std::max<long long>(1, static_cast<long long>(left * 1000.0) + 1)));
}

// Our error codes for a failed connect (the texts are those of TcpErrorText).
constexpr int kTcpUnableToEstablish = -2;
constexpr int kTcpFailedToConnect = -4;
constexpr int kTcpTooManyConversations = -6;
constexpr int kTcpInvalidParameter = -9;
constexpr int kTcpTimeOut = -11;
constexpr int kTcpGeneralIo = -13;
constexpr int kTcpConnectionClosed = -14;
constexpr int kTcpNetworkNotReady = -17;
constexpr int kTcpOther = -100;

}  // namespace

int Transport::TcpErrorCode(QAbstractSocket::SocketError e) {
    switch (e) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionRefusedError:
            return kTcpUnableToEstablish;
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::ProxyNotFoundError:
            return kTcpFailedToConnect;
        case QAbstractSocket::RemoteHostClosedError:
        case QAbstractSocket::ProxyConnectionClosedError:
            return kTcpConnectionClosed;
        case QAbstractSocket::SocketTimeoutError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
            return kTcpTimeOut;
        case QAbstractSocket::SocketResourceError:
            return kTcpTooManyConversations;
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::TemporaryError:
            return kTcpNetworkNotReady;
        case QAbstractSocket::UnsupportedSocketOperationError:
            return kTcpInvalidParameter;
        case QAbstractSocket::SocketAccessError:
        case QAbstractSocket::DatagramTooLargeError:
        case QAbstractSocket::AddressInUseError:
        case QAbstractSocket::SocketAddressNotAvailableError:
            return kTcpGeneralIo;
        default:
            return kTcpOther;
    }
}

Transport::Transport(LinkRecords& records, Word& runFlag, Popups& popups, QObject* parent)
    : QObject(parent),
      records_(records),
      runFlag_(runFlag),
      popups_(popups),
      serial_(new QSerialPort(this)),
      tcp_(new QTcpSocket(this)) {
    connect(serial_, &QSerialPort::readyRead, this, &Transport::TakeSerialInput);
    // A device that has gone (a USB-serial adapter pulled out, a line hung up) reports a read
    // error on every event pass for as long as the port stays open, which would keep a core
    // busy: the port is let go, so exchanges time out quietly until the next connection
    // attempt opens it again. Closed in the next pass, not inside the port's own notification;
    // an attempt that has opened the port meanwhile has cleared the error.
    connect(serial_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QSerialPort::SerialPortError now = serial_->error();
                if (now == QSerialPort::ReadError || now == QSerialPort::ResourceError) CloseCom();
            },
            Qt::QueuedConnection);
    });
    connect(tcp_, &QTcpSocket::readyRead, this, [this] { TcpClientCallback(TcpEvent::DataReady); });
    connect(tcp_, &QTcpSocket::disconnected, this, [this] {
        if (!closingTcp_) TcpClientCallback(TcpEvent::Disconnect);
    });
    connect(tcp_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { tcpError_ = TcpErrorCode(e); });
}

Transport::~Transport() {
    closingTcp_ = true;
    tcp_->abort();
}

int Transport::BaudRate(Word baudIndex) {
    static constexpr int kRates[] = {9600, 19200, 38400, 57600, 115200};
    return baudIndex < 5 ? kRates[baudIndex] : 19200;
}

QString Transport::ComErrorText(int code) {
    switch (code) {
        case -1: return QStringLiteral("Unknown system error");
        case -2: return QStringLiteral("Invalid port number");
        case -3: return QStringLiteral("Port is not open");
        case -4: return QStringLiteral("Unknown I/0 error");
        case -6: return QStringLiteral("No serial port found");
        case -7: return QStringLiteral("Cannot open port");
        case -99: return QStringLiteral("Timeout");
        default: return QStringLiteral("RS-232 error!");
    }
}

QString Transport::TcpErrorText(int code) {
    static const char* const kTexts[] = {
        "UnableToRegisterService", "UnableToEstablishConnection", "ExistingServer",
        "FailedToConnect", "ServerNotRegistered", "TooManyConversations", "ReadFailed",
        "WriteFailed", "InvalidParameter", "OutOfMemory", "TimeOutError ",
        "NoConnectionEstablished ", "GeneralIOErr", "ConnectionClosed", "UnableToLoadWinsockDLL",
        "IncorrectWinsockDLLVersion", "NetworkSubsystemNotReady ", "ConnectionsStillOpen",
        "DisconnectPending", "InfoNotAvailable"};
    if (code <= -1 && code >= -20) return QString::fromLatin1(kTexts[-code - 1]);
    return QStringLiteral("Connection to server failed");
}

void Transport::Report(TraceKind kind, Word command, const std::uint8_t* bytes, int count,
                       double detail) {
    TraceEvent e;
    e.kind = kind;
    e.command = command;
    e.byteCount = count;
    e.detail = detail;
    e.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    std::copy_n(bytes, std::clamp(count, 0, kFrameBytes), e.bytes.begin());
    trace_->Trace(e);
}

void Transport::ReportAnswer(int bytesRead, double waited) {
    const TraceKind kind = bytesRead == kFrameBytes ? TraceKind::Received
                           : bytesRead > kFrameBytes ? TraceKind::Overlong
                                                     : TraceKind::Timeout;
    Report(kind, requestCommand_, records_.RxFrame.data(), std::max(bytesRead, 0), waited);
}

void Transport::SetLinkStatus(const QString& text) {
    LinkStatus = text;
    if (hooks.showLinkStatus) hooks.showLinkStatus(text);
}

// ----- Serial port -----------------------------------------------------------------------

int Transport::SerialOpenErrorCode(QSerialPort::SerialPortError e) {
    switch (e) {
        case QSerialPort::DeviceNotFoundError: return -6;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError: return -7;
        case QSerialPort::TimeoutError: return -99;
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError: return -4;
        case QSerialPort::NotOpenError: return -3;
        default: return -1;
    }
}

void Transport::CloseCom() {
    if (serial_->isOpen()) serial_->close();
    serial_->clearError();
    serialQueued_ = 0;
}

void Transport::OpenComPort() {
    runFlag_ = 0;
    CloseCom();
    const int baud = BaudRate(settings.BaudIndex);
    const QString path = portMap.DevicePath(settings.ComPort);
    QString why;  // the system's words for a failed opening
    if (path.isEmpty()) {
        OpenResult = -2;
        why = QStringLiteral("COM%1 is assigned no device").arg(settings.ComPort);
    } else {
        serial_->setPortName(path);
        // Qt's own buffer stays unlimited: a limited one stops reading from the device when it
        // is full, and emptying it (clear) does not start reading again, so the port would go
        // deaf. The 1024-byte input queue is ours (TakeSerialInput).
        serial_->setReadBufferSize(0);
        if (!serial_->open(QIODevice::ReadWrite)) {
            OpenResult = static_cast<std::int16_t>(SerialOpenErrorCode(serial_->error()));
            why = path + QStringLiteral(": ") + serial_->errorString();
            serial_->clearError();
        } else {
            OpenResult = 0;
            // 8 data bits, no parity, 1 stop bit, no handshake. Pseudo-terminals refuse some
            // line settings (DTR); those errors do not matter for the frames and are ignored.
            serial_->setBaudRate(baud);
            serial_->setDataBits(QSerialPort::Data8);
            serial_->setParity(QSerialPort::NoParity);
            serial_->setStopBits(QSerialPort::OneStop);
            serial_->setFlowControl(QSerialPort::NoFlowControl);
            serial_->clearError();
        }
    }
    if (OpenResult < 0) {
        OpenFailure = ComErrorText(OpenResult) + QStringLiteral(": ") + why;
        SetLinkStatus(ComErrorText(OpenResult));
        return;
    }
    OpenFailure.clear();
    FlushQueues();
}

void Transport::TakeSerialInput() {
    while (serial_->isOpen() && serial_->bytesAvailable() > 0) {
        const qint64 room = kFrameBufferBytes - serialQueued_;
        if (room > 0) {
            char* end = reinterpret_cast<char*>(serialQueue_.data()) + serialQueued_;
            const qint64 n = serial_->read(end, room);
            if (n <= 0) break;
            serialQueued_ += static_cast<int>(n);
        } else {
            // The queue is full: what arrives now is lost, as on a full input queue.
            char scratch[256];
            const qint64 n = serial_->read(scratch, sizeof scratch);
            if (n <= 0) break;
            if (trace_)
                Report(TraceKind::Dropped, 0, reinterpret_cast<const std::uint8_t*>(scratch),
                       static_cast<int>(n));
        }
    }
}

qint64 Transport::SerialBytesQueued() {
    TakeSerialInput();
    return serialQueued_;
}

int Transport::ReadSerialQueue() {
    TakeSerialInput();
    const int n = serialQueued_;
    std::copy_n(serialQueue_.begin(), n, records_.RxFrame.begin());
    serialQueued_ = 0;
    return n;
}

// ----- TCP -------------------------------------------------------------------------------

void Transport::DisconnectTcp() {
    closingTcp_ = true;
    tcp_->abort();
    closingTcp_ = false;
    TcpConnected = 0;
    TcpHandle = 0;
}

bool Transport::TcpSettingsValid() const {
    return !settings.ServerName.trimmed().isEmpty() && settings.PortNumber > 0 && settings.PortNumber <= 65535;
}

void Transport::ConnectTcp() {
    if (BeginConnectTcp()) FinishConnectTcp();
}

bool Transport::BeginConnectTcp() {
    if (TcpConnected) DisconnectTcp();
    closingTcp_ = true;
    tcp_->abort();  // also a connect that is still pending from before
    closingTcp_ = false;
    RxRemaining = 0;

    const QString host = settings.ServerName.trimmed();
    tcpServer_ = QStringLiteral("%1:%2").arg(host).arg(settings.PortNumber);
    if (!TcpSettingsValid()) {
        OpenResult = kTcpInvalidParameter;
        FailTcpOpen(host.isEmpty() ? QStringLiteral("no server name")
                                   : QStringLiteral("no port number from 1 to 65535"));
        return false;
    }
    tcpError_ = 0;
    tcp_->connectToHost(host, static_cast<quint16>(settings.PortNumber));
    tcpConnectDeadline_ = Timer() + tcpConnectTimeout;
    return true;
}

bool Transport::AwaitTcpConnect(double seconds) {
    const double until = std::min(Timer() + seconds, tcpConnectDeadline_);
    while (tcp_->state() != QAbstractSocket::ConnectedState && tcpError_ == 0 &&
           tcp_->state() != QAbstractSocket::UnconnectedState && Timer() < until)
        WaitUntil(until);
    return tcp_->state() == QAbstractSocket::ConnectedState;
}

void Transport::FinishConnectTcp() {
    popups_.SetWaitCursor(true);
    AwaitTcpConnect(tcpConnectTimeout);
    popups_.SetWaitCursor(false);
    if (tcp_->state() != QAbstractSocket::ConnectedState) {
        OpenResult = static_cast<std::int16_t>(tcpError_ != 0 ? tcpError_ : kTcpTimeOut);
        const QString why = tcpError_ != 0
                                ? tcp_->errorString()
                                : QStringLiteral("no connection within %1 s").arg(tcpConnectTimeout);
        closingTcp_ = true;
        tcp_->abort();
        closingTcp_ = false;
        FailTcpOpen(why);
        return;
    }
    OpenResult = 0;
    OpenFailure.clear();
    TcpHandle = nextTcpHandle_++;
    TcpConnected = 1;
}

void Transport::FailTcpOpen(const QString& why) {
    OpenFailure = TcpErrorText(OpenResult).trimmed() + QStringLiteral(": ") + tcpServer_ + QStringLiteral(": ") + why;
    SetLinkStatus(TcpErrorText(OpenResult));
    TcpConnected = 0;
    TcpHandle = 0;
}

void Transport::DropTcpInput() {
    char scratch[kFrameBufferBytes];
    std::array<std::uint8_t, kFrameBytes> first{};
    int dropped = 0;
    // Reads what is buffered now, in 1024-byte pieces; bounded by what has arrived.
    while (tcp_->bytesAvailable() > 0) {
        const qint64 n = tcp_->read(scratch, sizeof scratch);
        if (n <= 0) break;
        if (trace_ && dropped == 0)
            std::copy_n(scratch, std::min<qint64>(n, kFrameBytes), first.begin());
        dropped += static_cast<int>(n);
    }
    if (trace_ && dropped > 0) Report(TraceKind::Dropped, 0, first.data(), dropped);
}

void Transport::TcpClientCallback(TcpEvent event) {
    if (event == TcpEvent::Disconnect) {
        TcpHandle = 0;
        TcpConnected = 0;
        popups_.MessagePopup(QStringLiteral("TCP Client"), QStringLiteral("Server has closed connection!"));
        return;
    }
    if (RxRemaining < 1) {  // no exchange waiting: read and drop
        DropTcpInput();
        return;
    }
    // Reads only what has arrived, never more than the exchange still misses: an over-long
    // answer leaves its surplus for the next drop, and a short one leaves the wait to end at
    // the exchange's deadline.
    while (RxRemaining > 0 && tcp_->bytesAvailable() > 0) {
        const int offset = std::clamp(RxExpected - RxRemaining, 0, kFrameBufferBytes);
        const int room = std::min(RxRemaining, kFrameBufferBytes - offset);
        if (room <= 0) break;
        const qint64 n = tcp_->read(reinterpret_cast<char*>(records_.RxFrame.data()) + offset, room);
        RxLastRead = static_cast<int>(n);
        if (n <= 0) break;
        RxRemaining -= static_cast<int>(n);
    }
}

void Transport::ArmTcpReceive() {
    RxExpected = kFrameBytes;
    RxRemaining = kFrameBytes;
    if (tcp_->bytesAvailable() > 0) TcpClientCallback(TcpEvent::DataReady);
}

// ----- Frames ----------------------------------------------------------------------------

void Transport::FlushQueues() {
    // During a wait (a frame that awaits no answer, written from a callback that runs inside
    // it) the queue holds what that wait is receiving: it stays.
    if (IsTcp() || waiting_) return;
    if (trace_) {
        // What the flush throws away, as far as it has reached us.
        TakeSerialInput();
        if (serialQueued_ > 0) Report(TraceKind::Dropped, 0, serialQueue_.data(), serialQueued_);
    }
    serialQueued_ = 0;
    if (serial_->isOpen()) serial_->clear(QSerialPort::AllDirections);
}

void Transport::WriteFrame(bool answerAwaited) {
    const char* data = reinterpret_cast<const char*>(records_.TxFrame.data());
    const Word command = FrameWord(records_.TxFrame, 1);
    // A frame that awaits no answer, written while a wait is in progress (the recorder panel
    // closed during a recording), leaves that wait alone: it neither completes nor shortens
    // it, and the bytes it is receiving stay. Only the frame's bytes go out.
    const bool besideAWait = !answerAwaited && waiting_;
    if (!besideAWait) requestCommand_ = command;
    if (IsTcp()) {
        if (!besideAWait) {
            DropTcpInput();
            RxExpected = kFrameBytes;
            RxRemaining = answerAwaited ? kFrameBytes : 0;
        }
        if (trace_) Report(TraceKind::Sent, command, records_.TxFrame.data(), kFrameBytes);
        // Results of the write are not evaluated: a failed write shows as a missing answer.
        if (tcp_->state() == QAbstractSocket::ConnectedState) {
            tcp_->write(data, kFrameBytes);
            tcp_->flush();
        }
        return;
    }
    if (trace_) Report(TraceKind::Sent, command, records_.TxFrame.data(), kFrameBytes);
    if (serial_->isOpen()) {
        serial_->write(data, kFrameBytes);
        serial_->flush();
    }
}

void Transport::AwaitAnswer(double seconds) {
    const QScopedValueRollback<bool> waiting(waiting_, true);
    const double t0 = Timer();
    const double deadline = t0 + seconds;
    if (IsTcp()) {
        // The bytes arrive through TcpClientCallback while events are processed.
        while (RxRemaining > 0 && Timer() - t0 <= seconds) WaitUntil(deadline);
        if (trace_) ReportAnswer(RxExpected - RxRemaining, Timer() - t0);
        return;
    }
    // Bytes reach the queue while events are processed (the port's readyRead moves them).
    while (SerialBytesQueued() < kFrameBytes && Timer() - t0 <= seconds) WaitUntil(deadline);
    // Everything queued is read, so a queue of more than 36 bytes fails just as a short one.
    RxExpected = kFrameBytes;
    const int read = ReadSerialQueue();
    RxRemaining = kFrameBytes - read;
    if (trace_) ReportAnswer(read, Timer() - t0);
}

void Transport::ExchangeFrame() {
    FlushQueues();
    WriteFrame();
    AwaitAnswer(answerTimeout);
    if (RxRemaining != 0) {
        OnLinkTimeout();
        return;
    }
    DecodeAnswer(records_);
    StoreAnswer(records_);
}

void Transport::ExpectEcho(int words) {
    AwaitAnswer(answerTimeout);
    if (RxRemaining == 0) {
        const auto& rx = records_.RxFrame;
        const auto& tx = records_.TxFrame;
        bool ok = rx[0] == 0x00 && rx[1] == 0xAA;
        const int last = std::clamp(2 * words - 1, 1, kFrameBytes - 1);
        int differs = rx[0] != 0x00 ? 0 : 1;
        for (int i = 2; ok && i <= last; ++i) {
            ok = rx[static_cast<std::size_t>(i)] == tx[static_cast<std::size_t>(i)];
            differs = i;
        }
        records_.LinkOk() = ok ? 1 : 0;
        if (ok) return;
        if (trace_)
            Report(TraceKind::EchoMismatch, requestCommand_, rx.data(), kFrameBytes, differs);
    }
    OnLinkTimeout();
}

void Transport::ExchangeLiveFrame() {
    FlushQueues();
    WriteFrame();
    AwaitAnswer(answerTimeout);
}

void Transport::AwaitStreamFrame() {
    const QScopedValueRollback<bool> waiting(waiting_, true);
    if (IsTcp()) {
        ArmTcpReceive();
        while (RxRemaining > 0 && runFlag_ == 1) WaitForEvents(timeouts::kStreamWaitSlice);
        if (trace_) {
            const int came = RxExpected - RxRemaining;
            if (RxRemaining == 0)
                Report(TraceKind::Received, requestCommand_, records_.RxFrame.data(), came);
            else if (came > 0)  // stopped part-way through a frame
                Report(TraceKind::Dropped, 0, records_.RxFrame.data(), came);
        }
        return;
    }
    while (SerialBytesQueued() < kFrameBytes && runFlag_ == 1)
        WaitForEvents(timeouts::kStreamWaitSlice);
    // Everything queued: two frames that came together are more than one frame.
    RxExpected = kFrameBytes;
    const int read = ReadSerialQueue();
    RxRemaining = kFrameBytes - read;
    if (trace_ && read > 0)
        Report(read == kFrameBytes ? TraceKind::Received : TraceKind::Dropped,
               read == kFrameBytes ? requestCommand_ : Word{0}, records_.RxFrame.data(), read);
}

void Transport::OnLinkTimeout() {
    runFlag_ = 0;
    records_.LinkOk() = 0;
    SetLinkStatus(QStringLiteral("TIMEOUT"));
    if (hooks.showConnectionPanel) hooks.showConnectionPanel();
}

}  // namespace varnek
