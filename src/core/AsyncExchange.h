// One sensor's link driven by the event loop's signals instead of waits of its own: opens the
// TCP connection or the serial port, writes a frame and collects its 36-byte answer under the
// answer time-out, and tells the outcome through a callback. Many of them share one event loop,
// so that a line of sensors is served at once, each over its own link, without threads and
// without one sensor's wait holding up another's.
//
// What counts as an answer is what Transport counts: on RS-232 the input is discarded before
// each frame that awaits an answer, and more than 36 bytes at once fail as fewer do; on TCP the
// input left from before is dropped before each frame, and bytes beyond the 36 of an answer are
// left for that drop. Frames, answers and failures are reported to a trace sink as Transport
// reports them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "core/ParameterImage.h"
#include "core/Trace.h"
#include "core/Transport.h"

class QSerialPort;
class QTcpSocket;
class QTimer;

namespace varnek {

class AsyncExchange : public QObject {
    Q_OBJECT
public:
    // `records` holds the frames: TxFrame is written, the answer lands in RxFrame.
    explicit AsyncExchange(LinkRecords& records, QObject* parent = nullptr);
    ~AsyncExchange() override;

    // The time-outs in force, in seconds (the protocol's values).
    double answerTimeout = Seconds(timeouts::kAnswer);
    double tcpConnectTimeout = Seconds(timeouts::kTcpConnect);

    // Opens the link that `settings` name (RS-232: the device `devicePath` at the BaudIndex's
    // rate, 8N1, no handshake). `done(true)` follows once it is open; `done(false)` when it could
    // not be opened, with OpenResult (negative) and OpenStatus (the code's text, as Transport
    // shows it) set. `done` runs from the event loop, never from within Open.
    void Open(const LinkSettings& settings, const QString& devicePath,
              std::function<void(bool)> done);
    void Close();
    bool IsTcp() const { return tcp_ != nullptr; }

    // Writes TxFrame bytes 0..35; no answer is awaited.
    void Write();
    // Writes TxFrame bytes 0..35 and awaits the answer: `done(true)` with its 36 bytes in
    // RxFrame; `done(false)` after the answer time-out, for a short answer or an over-long one
    // (RS-232), and when the link closes.
    void Exchange(std::function<void(bool)> done);
    // Switches off a triggered stream that a recording left running (CmdTrigRec 0, no answer
    // awaited) and runs `then` once the stream has had its full moment to end.
    void StopStreamThen(std::function<void()> then);

    std::int16_t OpenResult = 0;
    QString OpenStatus;
    // The server closed the connection after it was open (later answers time out).
    bool ServerClosed = false;

    void SetTraceSink(TraceSink* sink) { trace_ = sink; }

private:
    void OpenTcp(const LinkSettings& settings);
    void OpenSerial(const LinkSettings& settings, const QString& devicePath);
    void Opened(bool ok);
    void DropInput();
    void TakeInput();
    void Answered(bool ok);
    void Report(TraceKind kind, const std::uint8_t* bytes, int count, double detail = 0);

    LinkRecords& records_;
    QTcpSocket* tcp_ = nullptr;
    QSerialPort* serial_ = nullptr;
    QTimer* timer_;  // the connect or the answer time-out
    std::function<void(bool)> opened_;
    std::function<void(bool)> answered_;
    int received_ = 0;         // answer bytes in RxFrame so far
    double sentAt_ = 0;        // Timer() when the awaited frame went out
    Word requestCommand_ = 0;  // command of the frame written last
    TraceSink* trace_ = nullptr;
};

}  // namespace varnek
