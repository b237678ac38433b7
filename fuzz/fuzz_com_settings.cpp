// "ComSettings.cfg": whatever the file holds, the reader gives values within their limits,
// keeps the given value for every line the file lacks, and what it read, written by the
// program and read again, is the same, byte for byte on the second write.
#include <cstdint>

#include "FuzzSupport.h"
#include "link/ConfigFiles.h"
#include "link/FileNames.h"

using namespace varnek;

namespace {

constexpr qint64 kAccepted = 64 * 1024;  // the reader takes no more of a file

const ComSettingsValues kDefaults{1, 7, 3, QStringLiteral("default-host"), QStringLiteral("4711")};

bool Same(const ComSettingsValues& a, const ComSettingsValues& b) {
    return a.InterfaceType == b.InterfaceType && a.ComPort == b.ComPort &&
           a.BaudIndex == b.BaudIndex && a.ServerName == b.ServerName && a.PortText == b.PortText;
}

// Lines as a line reader sees them: a last line without its line end counts.
int LineCount(QByteArray content) {
    if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);
    if (content.isEmpty()) return 0;
    return static_cast<int>(content.count('\n')) + (content.endsWith('\n') ? 0 : 1);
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

    // Lines the file lacks keep the given values (the reader sees at most kAccepted bytes).
    const int lines = LineCount(content.left(kAccepted));
    if (lines < 1) FUZZ_CHECK(v->InterfaceType == kDefaults.InterfaceType, "line 1 missing");
    if (lines < 2) FUZZ_CHECK(v->ComPort == kDefaults.ComPort, "line 2 missing");
    if (lines < 3) FUZZ_CHECK(v->BaudIndex == kDefaults.BaudIndex, "line 3 missing");
    if (lines < 4) FUZZ_CHECK(v->ServerName == kDefaults.ServerName, "line 4 missing");
    if (lines < 5) FUZZ_CHECK(v->PortText == kDefaults.PortText, "line 5 missing");

    // Read -> write -> read gives the same values, and writing them again the same bytes.
    FUZZ_CHECK(WriteComSettings(again, *v), "cannot write");
    const std::optional<ComSettingsValues> w = ReadComSettings(again, ComSettingsValues{});
    FUZZ_CHECK(w.has_value() && Same(*v, *w), "the values changed on the way through the file");
    FUZZ_CHECK(FormatComSettings(*w) == FormatComSettings(*v), "a second write differs");
    FUZZ_CHECK(FormatComSettings(*v).count("\r\n") == 5, "not five CR LF lines");
    return 0;
}
