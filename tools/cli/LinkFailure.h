// How varnek-cli tells a failed exchange in one line: which request, and what came of its
// answer ("no answer to CmdGetRow (row index 3) within 3.0 s", "the answer to CmdGetHeader has
// header 0x0055, not 0x00AA").
#pragma once

#include <QString>

#include "core/ParameterImage.h"
#include "core/Trace.h"

namespace varnek {
class AsyncExchange;
}

namespace varnek::cli {

// Remembers the last request and the last failed answer, so that a failure can be told in one
// line, and passes every report on to the trace output when there is one.
class FailureNotes : public TraceSink {
public:
    void Trace(const TraceEvent& e) override;

    TraceSink* forward = nullptr;
    TraceEvent lastSent;
    TraceEvent lastFailure;
    bool failed = false;
};

// What is wrong with an answer that starts with `header` and `command`, given to a request with
// the command `asked`; empty when nothing is.
QString WrongAnswerText(Word header, Word command, Word asked);

// The check of each answer of a get (decoded into image words 0..17): what is wrong with it
// (another header, another command word than the request's, a row answer for another row),
// empty when nothing is.
QString WrongGetAnswer(const LinkRecords& r);

// Why the exchange failed: the last request (`sent` is the frame written last, for a row's
// index) and, in this order, the whole answer that was wrong (`wrongAnswer`, from the checks
// above), the answer that did not come whole, or no answer at all; `linkMessage` (the server
// closed the connection) is added in brackets.
QString LinkFailureText(const FailureNotes& notes, const FrameBuffer& sent,
                        const QString& wrongAnswer, const QString& linkMessage);

// Why `link` could not be opened, in one line: "cannot connect to HOST:PORT: …" over TCP,
// "cannot open DEVICE: …" over RS-232, with the link's own words at the end.
QString OpenFailureText(const AsyncExchange& link, const QString& target);

}  // namespace varnek::cli
