// "ComSettings.cfg": whatever the file holds, the reader gives exactly the values that a
// separate reading of the same bytes by the file's rules finds (written here byte by byte,
// without the program's line splitter or number conversion), within their limits, and what it
// read, written by the program and read again, is the same, byte for byte on the second write.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/ConfigFiles.h"
#include "core/FileNames.h"

using namespace varnek;

namespace {

constexpr qint64 kAccepted = 64 * 1024;  // the reader takes no more of a file

const ComSettingsValues kDefaults{1, 7, 3, QStringLiteral("default-host"), QStringLiteral("4711")};

bool Same(const ComSettingsValues& a, const ComSettingsValues& b) {
    return a.InterfaceType == b.InterfaceType && a.ComPort == b.ComPort &&
           a.BaudIndex == b.BaudIndex && a.ServerName == b.ServerName && a.PortText == b.PortText;
}

// The file's rules, read independently: the reader looks at the first kAccepted bytes; a
// UTF-8 byte-order mark at their start is skipped; five lines, each ending in LF with one CR
// before it dropped (a last line without its LF counts, and keeps a CR it ends in). Lines 1 to
// 3 hold a number, read from at most 100 characters: blanks or tabs, a sign, digits; no digits
// give 0, a value beyond the int range counts as the nearest int, and the word kept is its
// low 16 bits. Line 4 is the server name (at most 255 characters), line 5 the port text (at
// most 31), one character per byte. A line the file lacks keeps the default.
struct ReferenceLine {
    std::string bytes;
    bool present = false;
};

Word ReferenceNumber(const std::string& line) {
    const std::size_t limit = std::min<std::size_t>(line.size(), 100);
    std::size_t i = 0;
    while (i < limit && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < limit && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    long long magnitude = 0;
    bool digits = false;
    for (; i < limit && line[i] >= '0' && line[i] <= '9'; ++i) {
        digits = true;
        magnitude = std::min<long long>(magnitude * 10 + (line[i] - '0'), 1LL << 40);
    }
    if (!digits) return 0;
    const long long value =
        std::clamp<long long>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX);
    return static_cast<Word>(static_cast<unsigned long long>(value) % 65536);
}

QString ReferenceText(const std::string& line, std::size_t maxChars) {
    QString text;
    for (std::size_t i = 0; i < line.size() && i < maxChars; ++i)
        text += QChar(static_cast<unsigned char>(line[i]));
    return text;
}

ComSettingsValues ReferenceReading(const QByteArray& file) {
    std::string bytes(file.constData(), static_cast<std::size_t>(std::min<qint64>(file.size(), kAccepted)));
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    ReferenceLine lines[5];
    int at = 0;  // the line being read
    for (std::size_t i = 0; i < bytes.size() && at < 5; ++i) {
        lines[at].present = true;
        if (bytes[i] == '\n') {
            if (!lines[at].bytes.empty() && lines[at].bytes.back() == '\r') lines[at].bytes.pop_back();
            ++at;
        } else {
            lines[at].bytes += bytes[i];
        }
    }
    ComSettingsValues v = kDefaults;
    if (lines[0].present) v.InterfaceType = ReferenceNumber(lines[0].bytes);
    if (lines[1].present) v.ComPort = ReferenceNumber(lines[1].bytes);
    if (lines[2].present) v.BaudIndex = ReferenceNumber(lines[2].bytes);
    if (lines[3].present) v.ServerName = ReferenceText(lines[3].bytes, 255);
    if (lines[4].present) v.PortText = ReferenceText(lines[4].bytes, 31);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        const QString path = fuzz::ScratchFile("scaling.cfg");
        fuzz::CheckLinearTime(
            "ReadComSettings", kAccepted,
            fuzz::CommonPatterns("1\r\n3\r\n4\r\n192.168.0.20\r\n5000\r\n"),
            [&](const QByteArray& in) { fuzz::WriteBytes(path, in); },
            [&](const QByteArray&) { (void)ReadComSettings(path, kDefaults); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = fuzz::ScratchFile(files::kComSettings);
    static const QString again = fuzz::ScratchFile("again.cfg");
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::WriteBytes(path, content);

    const std::optional<ComSettingsValues> v = ReadComSettings(path, kDefaults);
    FUZZ_CHECK(v.has_value(), "a file that exists was not read");
    FUZZ_CHECK(v->ServerName.size() <= 255, "server name of %lld characters",
               static_cast<long long>(v->ServerName.size()));
    FUZZ_CHECK(v->PortText.size() <= 31, "port text of %lld characters",
               static_cast<long long>(v->PortText.size()));
    FUZZ_CHECK(
        !v->ServerName.contains(QLatin1Char('\n')) && !v->PortText.contains(QLatin1Char('\n')),
        "a line end inside a value");

    // Every value is the one the separate reading finds.
    const ComSettingsValues r = ReferenceReading(content);
    FUZZ_CHECK(v->InterfaceType == r.InterfaceType, "interface type %d, by the rules %d",
               v->InterfaceType, r.InterfaceType);
    FUZZ_CHECK(v->ComPort == r.ComPort, "COM port %d, by the rules %d", v->ComPort, r.ComPort);
    FUZZ_CHECK(v->BaudIndex == r.BaudIndex, "baud index %d, by the rules %d", v->BaudIndex,
               r.BaudIndex);
    FUZZ_CHECK(v->ServerName == r.ServerName, "server name of %lld characters, by the rules %lld",
               static_cast<long long>(v->ServerName.size()),
               static_cast<long long>(r.ServerName.size()));
    FUZZ_CHECK(v->PortText == r.PortText, "port text of %lld characters, by the rules %lld",
               static_cast<long long>(v->PortText.size()), static_cast<long long>(r.PortText.size()));

    // Read -> write -> read gives the same values, and writing them again the same bytes.
    FUZZ_CHECK(WriteComSettings(again, *v), "cannot write");
    const std::optional<ComSettingsValues> w = ReadComSettings(again, ComSettingsValues{});
    FUZZ_CHECK(w.has_value() && Same(*v, *w), "the values changed on the way through the file");
    FUZZ_CHECK(FormatComSettings(*w) == FormatComSettings(*v), "a second write differs");
    FUZZ_CHECK(FormatComSettings(*v).count("\r\n") == 5, "not five CR LF lines");
    return 0;
}
