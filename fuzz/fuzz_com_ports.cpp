// "ComPorts.cfg": the map holds exactly the "NUMBER=PATH" lines of the file (compared with a
// regular expression over each line; a later line for the same number wins, lines longer than
// 1024 bytes are skipped), every number is 1..65535 and every path a possible device path:
// not empty, no blanks at its ends, no zero byte. The entries, written out as lines and read
// again, give the same map, and every path leads back to a number that reaches it.
#include <QRegularExpression>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/ComPortMap.h"
#include "core/FileNames.h"

using namespace varnek;

namespace {

// The reader reads up to 16 MiB; fuzzing stops at 1 MiB (see the .options file), the linear-time
// check runs at the full size.
constexpr qint64 kAccepted = ComPortMap::kMaxFileBytes;

QMap<int, QString> Oracle(const QByteArray& content) {
    static const QRegularExpression line(
        QStringLiteral("^[ \\t\\r\\x0B\\f]*([0-9]{1,5})[ \\t\\r\\x0B\\f]*=[ \\t\\r\\x0B\\f]*(.*?)[ "
                       "\\t\\r\\x0B\\f]*$"),
        QRegularExpression::DotMatchesEverythingOption);
    QMap<int, QString> out;
    for (const QByteArray& raw : content.split('\n')) {
        if (raw.size() > ComPortMap::kMaxLineBytes) continue;
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(raw));
        if (!m.hasMatch() || m.capturedLength(2) == 0) continue;
        const int port = m.captured(1).toInt();
        if (port < 1 || port > 65535) continue;
        const QByteArray path = raw.mid(m.capturedStart(2), m.capturedLength(2));
        if (path.contains('\0')) continue;
        out[port] = QString::fromUtf8(path);
    }
    return out;
}

bool Blank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        const QString path = fuzz::ScratchFile("scaling.cfg");
        std::vector<fuzz::Pattern> patterns =
            fuzz::CommonPatterns("# USB adapters\n7=/dev/pts/3\n101 = /dev/ttyUSB0\n");
        patterns.push_back({"numbers and '=' only", "1="});
        patterns.push_back({"long lines", fuzz::Filled("12=/dev/", 1500) + "\n"});
        fuzz::CheckLinearTime(
            "ComPortMap::Load", kAccepted, patterns,
            [&](const QByteArray& in) { fuzz::WriteBytes(path, in); },
            [&](const QByteArray&) {
                ComPortMap map;
                map.Load(path);
            });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = fuzz::ScratchFile(files::kComPorts);
    static const QString again = fuzz::ScratchFile("again.cfg");
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::WriteBytes(path, content);

    ComPortMap map;
    map.Load(path);
    const QMap<int, QString>& entries = map.Entries();
    QByteArray lines;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString& device = it.value();
        FUZZ_CHECK(it.key() >= 1 && it.key() <= 65535, "port number %d", it.key());
        FUZZ_CHECK(!device.isEmpty() && !Blank(device.front()) && !Blank(device.back()),
                   "port %d: path '%s'", it.key(), qPrintable(device));
        FUZZ_CHECK(!device.contains(QChar(0)), "port %d: a zero byte in the path", it.key());
        FUZZ_CHECK(map.DevicePath(it.key()) == device, "port %d: DevicePath differs", it.key());
        const int back = map.PortNumber(device);
        FUZZ_CHECK(back != 0 && map.DevicePath(back) == device, "path of port %d leads to %d",
                   it.key(), back);
        lines += QByteArray::number(it.key()) + '=' + device.toUtf8() + '\n';
    }
    const QMap<int, QString> expected = Oracle(content);
    FUZZ_CHECK(entries == expected, "%lld entries read, %lld lines of the form NUMBER=PATH",
               static_cast<long long>(entries.size()), static_cast<long long>(expected.size()));

    // The entries written as lines and read again.
    fuzz::WriteBytes(again, lines);
    ComPortMap reread;
    reread.Load(again);
    FUZZ_CHECK(reread.Entries() == entries, "the entries changed on the way through the file");
    return 0;
}
