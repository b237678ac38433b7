/*
 * Turns each trace report into one text line: local time with milliseconds, TX or RX, a command
 * name padded to a column, and either the frame as hexadecimal words or a failure message followed
 * by the bytes that came. Each part has its own function, and FormatTraceLine joins them with two
 * blanks. StreamTraceSink prints each joined line to its C stream and flushes it.
 */
#include "core/Trace.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace varnek {
namespace {

// A command code and the name shown for it; TraceCommandName returns the first entry whose code
// matches.
struct Named {
    Word code;
    const char* name;
};
constexpr Named kCommandNames[] = {
    {CmdSendHeader, "CmdSendHeader"}, {CmdSendRow, "CmdSendRow"},
    {CmdGetHeader, "CmdGetHeader"},   {CmdGetRow, "CmdGetRow"},
    {CmdGetData, "CmdGetData"},       {CmdSaveEeprom, "CmdSaveEeprom"},
    {CmdGetId, "CmdGetId"},           {CmdLoadEeprom, "CmdLoadEeprom"},
    {CmdSendCF, "CmdSendCF"},         {CmdSendOffset, "CmdSendOffset"},
    {CmdGetCF, "CmdGetCF"},           {CmdGetOffset, "CmdGetOffset"},
    {CmdTrigRec, "CmdTrigRec"},       {CmdTableStart, "CmdTableStart"},
    {CmdTableWrite, "CmdTableWrite"}, {CmdSetBaudrate, "CmdSetBaudrate"},
};

constexpr int kCommandColumn = 15;  // wide enough for "CmdSetBaudrate"

// The bytes in `e` as big-endian words "0055 0005 ..."; an odd last byte as two digits.
QString HexWords(const TraceEvent& e) {
    // byteCount can exceed the 36 stored bytes (an overlong answer, a large drop); only stored
    // bytes are shown.
    const int n = std::min(e.byteCount, kFrameBytes);
    QString out;
    out.reserve(n / 2 * 5 + 3);
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        // A blank before each even index pairs the bytes into words: 36 bytes give 18 groups of
        // four digits, 35 end in a lone two-digit byte.
        if (i > 0 && i % 2 == 0) out += QLatin1Char(' ');
        const std::uint8_t b = e.bytes[static_cast<std::size_t>(i)];
        out += QLatin1Char(kDigits[b >> 4]);
        out += QLatin1Char(kDigits[b & 0x0F]);
    }
    return out;
}

QString WithBytes(const QString& what, const TraceEvent& e) {
    // Without bytes the message stands alone, with no trailing colon.
    return e.byteCount > 0 ? what + QStringLiteral(": ") + HexWords(e) : what;
}

}  // namespace

QString TraceCommandName(Word command) {
    for (const Named& c : kCommandNames)
        if (c.code == command) return QString::fromLatin1(c.name);
    return QStringLiteral("command %1").arg(command);
}

QString TraceTime(const TraceEvent& e) {
    // 1234567 ms gives second 1234 for localtime_r and ".567" from the remainder.
    const std::time_t seconds = static_cast<std::time_t>(e.msecsSinceEpoch / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Room for "HH:MM:SS.mmm" and its terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(e.msecsSinceEpoch % 1000));
    return QString::fromLatin1(text);
}

QString TraceDirection(const TraceEvent& e) {
    // Every kind but Sent counts as RX, timeouts and dropped bytes included.
    return e.kind == TraceKind::Sent ? QStringLiteral("TX") : QStringLiteral("RX");
}

QString TraceCommand(const TraceEvent& e) {
    return e.kind == TraceKind::Dropped ? QStringLiteral("-") : TraceCommandName(e.command);
}

QString TraceWords(const TraceEvent& e) {
    switch (e.kind) {
        case TraceKind::Sent:
        case TraceKind::Received:
            return HexWords(e);
        case TraceKind::Timeout:
            return WithBytes(
                e.byteCount == 0
                    ? QStringLiteral("TIMEOUT after %1 s, no answer").arg(e.detail, 0, 'f', 2)
                    : QStringLiteral("TIMEOUT after %1 s, %2 of %3 bytes")
                          .arg(e.detail, 0, 'f', 2)
                          .arg(e.byteCount)
                          .arg(kFrameBytes),
                e);
        case TraceKind::Overlong:
            return WithBytes(
                QStringLiteral("OVERLONG %1 bytes, %2 expected").arg(e.byteCount).arg(kFrameBytes),
                e);
        case TraceKind::EchoMismatch:
            return WithBytes(
                QStringLiteral("ECHO MISMATCH at byte %1").arg(static_cast<int>(e.detail)), e);
        case TraceKind::Dropped:
            return WithBytes(QStringLiteral("DROPPED %1 bytes").arg(e.byteCount), e);
    }
    // Reached only by a value outside the listed kinds.
    return {};
}

QString FormatTraceLine(const TraceEvent& e) {
    return TraceTime(e) + QStringLiteral("  ") + TraceDirection(e) + QStringLiteral("  ") +
           TraceCommand(e).leftJustified(kCommandColumn) + QStringLiteral("  ") + TraceWords(e);
}

void StreamTraceSink::Trace(const TraceEvent& event) {
    std::fprintf(stream_, "%s\n", qPrintable(FormatTraceLine(event)));
    std::fflush(stream_);
}

}  // namespace varnek
