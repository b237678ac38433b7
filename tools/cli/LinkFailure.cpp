/*
 * Turns a failed exchange into a one-line reason. FailureNotes sits in the trace chain: it keeps
 * the last request sent and the last failed answer, and it passes every event on to `forward`.
 * WrongAnswerText and WrongGetAnswer judge a complete answer. LinkFailureText picks one
 * explanation in a fixed priority: a wrong complete answer, then no failure traced, then the kind
 * of the last failure. OpenFailureText words a link that could not be opened.
 */
#include "tools/cli/LinkFailure.h"

#include "core/AsyncExchange.h"

namespace varnek::cli {
namespace {

QString Hex(Word w) {
    // Only the digits are padded and upper-cased; the "0x" prefix is added afterwards and stays
    // lower case. For example, 0xaa gives "aa", then "00aa", then "0x00AA".
    return QStringLiteral("0x") + QString::number(w, 16).rightJustified(4, u'0').toUpper();
}

QString RequestText(const FailureNotes& notes, const FrameBuffer& sent) {
    QString request = TraceCommandName(notes.lastSent.command);
    // Row commands also name the row index, which is word 2 of the frame written last.
    if (notes.lastSent.command == CmdGetRow || notes.lastSent.command == CmdSendRow)
        request += QStringLiteral(" (row index %1)").arg(FrameWord(sent, 2));
    return request;
}

}  // namespace

void FailureNotes::Trace(const TraceEvent& e) {
    if (e.kind == TraceKind::Sent) {
        // Each new request overwrites the last, so only the latest one is named.
        lastSent = e;
    } else if (e.kind == TraceKind::Timeout || e.kind == TraceKind::Overlong ||
               e.kind == TraceKind::EchoMismatch) {
        // Only these three kinds count as failures. `failed` is never cleared here, so one
        // FailureNotes describes one exchange.
        lastFailure = e;
        failed = true;
    }
    // Every event is forwarded, whatever its kind, after it has been recorded.
    if (forward != nullptr) forward->Trace(e);
}

QString WrongAnswerText(Word header, Word command, Word asked) {
    // The header is checked first, so a wrong header hides a wrong command word.
    if (header != kAnswerHeader)
        return QStringLiteral("has header %1, not %2").arg(Hex(header), Hex(kAnswerHeader));
    if (command != asked)
        return QStringLiteral("has command word %1, not %2").arg(Hex(command), Hex(asked));
    return {};
}

QString WrongGetAnswer(const LinkRecords& r) {
    const ParameterImage& a = r.image;
    // The command that was asked is the one stored in the image at image::kCurrentCommand.
    QString wrong = WrongAnswerText(a[0], a[1], a[image::kCurrentCommand]);
    // The row index is compared only when header and command already match and the answer is a row
    // answer. It is checked against word 2 of the frame sent.
    if (wrong.isEmpty() && a[1] == CmdGetRow && a[2] != FrameWord(r.TxFrame, 2))
        wrong = QStringLiteral("is for row index %1").arg(a[2]);
    return wrong;
}

QString LinkFailureText(const FailureNotes& notes, const FrameBuffer& sent,
                        const QString& wrongAnswer, const QString& linkMessage) {
    const QString request = RequestText(notes, sent);
    QString why;
    // A complete answer that was wrong takes precedence over any failure the trace recorded.
    if (!wrongAnswer.isEmpty()) {
        why = QStringLiteral("the answer to %1 %2").arg(request, wrongAnswer);
    } else if (!notes.failed) {
        why = QStringLiteral("no answer to %1").arg(request);
    } else {
        const TraceEvent& f = notes.lastFailure;
        switch (f.kind) {
            case TraceKind::Overlong:
                why = QStringLiteral("the answer to %1 was %2 bytes long instead of %3")
                          .arg(request)
                          .arg(f.byteCount)
                          .arg(kFrameBytes);
                break;
            case TraceKind::EchoMismatch: {
                // The header is read big-endian from the first two received bytes: 0x00 followed
                // by 0xAA gives 0x00AA.
                const auto header = static_cast<Word>(f.bytes[0] << 8 | f.bytes[1]);
                // The header differs here, so WrongAnswerText returns the header message; the zero
                // command words it is given are never compared.
                why = header != kAnswerHeader
                          ? QStringLiteral("the answer to %1 %2")
                                .arg(request, WrongAnswerText(header, 0, 0))
                          : QStringLiteral(
                                "the answer to %1 does not repeat the request (byte %2 differs)")
                                .arg(request)
                                .arg(static_cast<int>(f.detail));
                break;
            }
            default:
                // The remaining traced kind is a timeout. `detail` holds the seconds waited,
                // printed with one decimal. A byte count of 0 means nothing came; any other count
                // means only part of the answer came.
                why =
                    f.byteCount == 0
                        ? QStringLiteral("no answer to %1 within %2 s")
                              .arg(request)
                              .arg(f.detail, 0, 'f', 1)
                        : QStringLiteral("only %1 of %2 bytes of the answer to %3 came within %4 s")
                              .arg(f.byteCount)
                              .arg(kFrameBytes)
                              .arg(request)
                              .arg(f.detail, 0, 'f', 1);
                break;
        }
    }
    // The link's own message is appended in brackets after the reason, whichever reason was
    // chosen.
    if (!linkMessage.isEmpty()) why += QStringLiteral(" (%1)").arg(linkMessage);
    return why;
}

QString OpenFailureText(const AsyncExchange& link, const QString& target) {
    return QStringLiteral("cannot %1 %2: %3")
        .arg(link.IsTcp() ? QStringLiteral("connect to") : QStringLiteral("open"), target,
             link.OpenStatus.trimmed());
}

}  // namespace varnek::cli
