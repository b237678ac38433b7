// The protocol trace: what the transport reports about every frame that crosses the line (sent,
// received, an answer that did not come whole, bytes thrown away), and the text form of each
// report that the trace window, its saved files and varnek-cli show.
//
// The transport reports only while a TraceSink is attached (Transport::SetTraceSink); without
// one, the cost is one pointer check per frame.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>

#include "core/ParameterImage.h"

namespace varnek {

enum class TraceKind : std::uint8_t {
    Sent,          // a request frame written to the line
    Received,      // a whole answer (36 bytes), or a frame of the triggered stream
    Timeout,       // the answer time-out passed before 36 bytes had come
    Overlong,      // more than 36 bytes were waiting when the answer was read: a failure
    EchoMismatch,  // an echo answer came whole but differs from the request
    Dropped,       // bytes thrown away: unasked input, a flushed queue, a full input queue
};

struct TraceEvent {
    TraceKind kind = TraceKind::Sent;
    // The command of the request: the frame's own for Sent, the request being answered for the
    // answers and failures; 0 for dropped bytes.
    Word command = 0;
    // Bytes of the frame, of what came of the answer, or dropped; the first 36 are in `bytes`.
    int byteCount = 0;
    // Timeout: the seconds waited. EchoMismatch: the first byte that differs.
    double detail = 0;
    qint64 msecsSinceEpoch = 0;  // wall-clock time of the report
    std::array<std::uint8_t, kFrameBytes> bytes{};
};

// Receives the transport's reports, in the order they happen, on the thread of the transport.
// Called in the middle of exchanges: an implementation must be quick and allocate nothing.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void Trace(const TraceEvent& event) = 0;
};

// "CmdGetData" for a known command code, otherwise "command 77".
QString TraceCommandName(Word command);

// The parts of one trace line:
//   time       local time with milliseconds, "14:07:09.123"
//   direction  "TX" for a request, "RX" for everything that came (or should have come) back
//   command    TraceCommandName, or "-" for dropped bytes
//   words      the 18 words in hexadecimal ("0055 0005 ..."), or what went wrong followed by
//              the bytes that came: "TIMEOUT after 3.00 s, 35 of 36 bytes: 00AA 0005 ... 00"
QString TraceTime(const TraceEvent& e);
QString TraceDirection(const TraceEvent& e);
QString TraceCommand(const TraceEvent& e);
QString TraceWords(const TraceEvent& e);
// The whole line: the four parts separated by two blanks, the command padded to 15
// characters; no line end.
QString FormatTraceLine(const TraceEvent& e);

// Prints every report as one line on a C stream (varnek-cli's --trace).
class StreamTraceSink : public TraceSink {
public:
    explicit StreamTraceSink(std::FILE* stream) : stream_(stream) {}
    void Trace(const TraceEvent& event) override;

private:
    std::FILE* stream_;
};

}  // namespace varnek
