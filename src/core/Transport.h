// Moves 36-byte frames between the program and the sensor over RS-232 (QSerialPort) or a TCP
// client connection (QTcpSocket), waits for answers with the protocol's time-outs while the
// interface stays alive, checks echo answers, and turns every failed exchange into the one
// failure state ("TIMEOUT" on both status displays, RunFlag and LinkOk 0, connection panel in
// front). Only one exchange is outstanding at a time: the receive bookkeeping is shared.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "core/ComPortMap.h"
#include "core/ParameterImage.h"
#include "core/Trace.h"

class QTcpSocket;

namespace varnek {

class Popups;

inline constexpr Word kInterfaceRs232 = 0;
inline constexpr Word kInterfaceTcp = 1;

// The link settings: which interface, and how to reach the sensor on it.
struct LinkSettings {
    Word InterfaceType = kInterfaceRs232;
    Word ComPort = 1;
    Word BaudIndex = 1;  // 0..4 = 9600, 19200, 38400, 57600, 115200; others open at 19200
    QString ServerName;  // up to 255 characters
    int PortNumber = 0;
};

// Time-outs of the protocol, named. Writes are queued and never block, and the TCP receive
// callback reads only bytes that have arrived, so no write or read has a time-out of its own:
// every wait is bounded by one of these.
namespace timeouts {
using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kAnswer = 3000ms;       // every exchange; RS-232 identification
inline constexpr std::chrono::milliseconds kIdentifyTcp = 5000ms;  // identification answer over TCP
inline constexpr std::chrono::milliseconds kTcpConnect = 5000ms;
// Pauses, processing events: every pass of the live loop (it bounds the request rate); after
// the frame that stops a triggered stream, before the identification; after the EEPROM save,
// for the sensor's EEPROM write.
inline constexpr std::chrono::milliseconds kLoopPause = 10ms;
inline constexpr std::chrono::milliseconds kStopTriggerSettle = 100ms;
inline constexpr std::chrono::milliseconds kEepromWrite = 500ms;
// Longest sleep of a wait without time-out (the triggered stream), which every event (bytes
// arriving, a click on stop) wakes anyway.
inline constexpr std::chrono::milliseconds kStreamWaitSlice = 100ms;
}  // namespace timeouts

// A named duration as the seconds the polling loops count in.
constexpr double Seconds(std::chrono::milliseconds d) { return std::chrono::duration<double>(d).count(); }

// What the transport needs from the layers above; the shell installs these.
struct LinkHooks {
    // Writes the text on the status display of the data panel and of the connection panel.
    std::function<void(const QString&)> showLinkStatus;
    // Brings the connection panel forward (SwitchPanel(1)).
    std::function<void()> showConnectionPanel;
};

class Transport : public QObject {
    Q_OBJECT
public:
    Transport(LinkRecords& records, Word& runFlag, Popups& popups, QObject* parent = nullptr);
    ~Transport() override;

    LinkSettings settings;
    ComPortMap portMap;
    LinkHooks hooks;

    // The time-outs in force, in seconds (the protocol's values; tests shorten them).
    double answerTimeout = std::chrono::duration<double>(timeouts::kAnswer).count();
    double identifyTcpTimeout = std::chrono::duration<double>(timeouts::kIdentifyTcp).count();
    double tcpConnectTimeout = std::chrono::duration<double>(timeouts::kTcpConnect).count();

    // Receive bookkeeping: bytes the exchange expects, bytes still missing (0 = complete; never
    // 0 after a failed or over-long read), result of the last TCP read.
    int RxExpected = 0;
    int RxRemaining = 0;
    int RxLastRead = 0;
    int TcpHandle = 0;
    Word TcpConnected = 0;
    std::int16_t OpenResult = 0;
    // Why the last opening of the serial port or connection to the server failed, for the
    // operator: the code's text, the device or server, and the system's own words ("Cannot
    // open port: /dev/ttyUSB0: Permission denied"). Empty after a successful opening.
    QString OpenFailure;
    QString LinkStatus;

    bool IsTcp() const { return settings.InterfaceType == kInterfaceTcp; }

    // (Re)opens the serial port from ComPort and BaudIndex; sets OpenResult and, on failure,
    // LinkStatus to the code's text.
    void OpenComPort();
    void CloseCom();
    // (Re)connects to ServerName:PortNumber; sets OpenResult, TcpHandle and TcpConnected.
    void ConnectTcp();
    void DisconnectTcp();
    // ConnectTcp in two halves, so that the connection can be under way while the program
    // does other work. BeginConnectTcp starts the connection and returns at once; false when
    // the settings name no server (reported as ConnectTcp reports it). FinishConnectTcp waits,
    // with the wait cursor and processing events, until the connection is made, fails or
    // tcpConnectTimeout has passed since it began, and reports it as ConnectTcp does.
    bool BeginConnectTcp();
    void FinishConnectTcp();
    // Waits at most `seconds` (and never past the connection's own deadline) for the
    // connection that BeginConnectTcp started, processing events; it goes on when not made by
    // then. True once it is made.
    bool AwaitTcpConnect(double seconds);
    // ServerName and PortNumber name a server that can be tried.
    bool TcpSettingsValid() const;

    // RS-232: discards both queues (not during a wait: they hold what it receives). TCP:
    // nothing.
    void FlushQueues();
    // Sends TxFrame bytes 0..35. On TCP, when an answer will be awaited, the receive
    // bookkeeping is armed for 36 bytes before the write (stale bytes are dropped first). A
    // frame that awaits no answer, written during a wait, leaves the wait's bookkeeping and
    // input as they are.
    void WriteFrame(bool answerAwaited = true);
    // Waits until 36 answer bytes are in RxFrame or `seconds` have passed, processing events.
    void AwaitAnswer(double seconds);

    void ExchangeFrame();
    void ExpectEcho(int words);
    void ExchangeLiveFrame();
    void OnLinkTimeout();

    // The triggered stream: waits, without a time-out, for the next frame the sensor sends by
    // itself, until RunFlag is cleared. Leaves RxRemaining 0 when exactly one frame came (it is
    // in RxFrame); anything else (nothing, a short read, frames that came together, stopped)
    // leaves it non-zero.
    void AwaitStreamFrame();

    void SetLinkStatus(const QString& text);

    // The serial input queue: what the port has received since the last flush or read, at
    // most 1024 bytes. Also used by the triggered recording, which reads frames the sensor
    // sends by itself: bytes queued, and a read of everything queued into RxFrame, which
    // empties the queue; returns the number of bytes read.
    qint64 SerialBytesQueued();
    int ReadSerialQueue();

    static int BaudRate(Word baudIndex);
    static QString ComErrorText(int code);
    static QString TcpErrorText(int code);
    // Our code (ComErrorText, TcpErrorText) for the system's reason why a serial port did not
    // open or a connection failed.
    static int SerialOpenErrorCode(QSerialPort::SerialPortError e);
    static int TcpErrorCode(QAbstractSocket::SocketError e);

    // TCP: arms the receive bookkeeping for one frame of 36 bytes and takes at once what the
    // socket already holds. The triggered recording waits for frames the sensor sends by
    // itself; a frame that came in together with the previous one is already buffered, and
    // the socket announces only bytes that arrive later, so it would wait for the next one.
    void ArmTcpReceive();

    // The receive callback of the TCP client connection, run while events are processed.
    enum class TcpEvent { DataReady, Disconnect };
    void TcpClientCallback(TcpEvent event);

    // The protocol trace: `sink` gets a report of every frame sent and received, every answer
    // that failed and every byte thrown away, until it is replaced or detached (nullptr).
    void SetTraceSink(TraceSink* sink) { trace_ = sink; }
    TraceSink* traceSink() const { return trace_; }

private:
    void DropTcpInput();
    // A failed connection with OpenResult set: why, for the operator, and the status text.
    void FailTcpOpen(const QString& why);
    // Reports `count` bytes (the first 36 of them from `bytes`) to the trace sink.
    void Report(TraceKind kind, Word command, const std::uint8_t* bytes, int count,
                double detail = 0);
    // Reports the answer just read: whole, short or over-long.
    void ReportAnswer(int bytesRead, double waited);
    // Moves what the port has received into the input queue; bytes beyond its 1024 are lost.
    void TakeSerialInput();

    LinkRecords& records_;
    Word& runFlag_;
    Popups& popups_;
    QSerialPort* serial_;
    QTcpSocket* tcp_;
    std::array<std::uint8_t, kFrameBufferBytes> serialQueue_{};
    int serialQueued_ = 0;
    bool closingTcp_ = false;  // our own disconnect: no "server has closed" pop-up
    int nextTcpHandle_ = 1;
    int tcpError_ = 0;         // last socket error while connecting, as our code
    QString tcpServer_;        // "host:port" of the last connection begun, for its report
    double tcpConnectDeadline_ = 0;  // Timer() at which that connection is given up
    TraceSink* trace_ = nullptr;
    Word requestCommand_ = 0;  // command of the frame written last: what an answer answers
    bool waiting_ = false;     // AwaitAnswer or AwaitStreamFrame is processing events
};

}  // namespace varnek
