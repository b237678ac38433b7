// "IPComboBox.cfg": whatever the file holds, the reader gives exactly the names that a
// separate reading of the same bytes by the file's rules finds (written here byte by byte,
// without the program's line splitter): at most file size / 101 names, none empty, none longer
// than a record has room for, none holding a zero byte or a line end; the names written by the
// program (100-byte zero-padded records) read back the same.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/ConfigFiles.h"
#include "core/FileNames.h"

using namespace varnek;

namespace {

// The reader counts at most 1000 entries and reads about 110 bytes for each.
constexpr qint64 kAccepted = 1001 * 110;

// The file's rules, read independently: it holds file size / 101 entries (the reader counts
// at most 1000 and looks at no more than 110 bytes for each and one more); entry i is line i,
// ending in LF with one CR before it dropped, of which at most 100 characters are read; the
// name ends at its first zero byte and has at most 99 characters, one per byte; an empty one
// is no name.
QStringList ReferenceReading(const QByteArray& file) {
    const qint64 entries = std::min<qint64>(file.size() / 101, 1000);
    const qint64 looked = std::min<qint64>(file.size(), (entries + 1) * 110);
    QStringList names;
    std::string line;
    qint64 entry = 0;
    const auto endOfLine = [&](bool lineEnd) {
        if (lineEnd && !line.empty() && line.back() == '\r') line.pop_back();
        std::string name = line.substr(0, 100);
        name = name.substr(0, name.find('\0'));
        name = name.substr(0, 99);
        if (!name.empty()) names.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        line.clear();
        ++entry;
    };
    for (qint64 i = 0; i < looked && entry < entries; ++i) {
        if (file[i] == '\n')
            endOfLine(true);
        else
            line += file[i];
    }
    if (!line.empty() && entry < entries) endOfLine(false);
    return names;
}

void CheckNames(const QStringList& names, qint64 fileSize) {
    FUZZ_CHECK(names.size() <= fileSize / 101, "%lld names from %lld bytes",
               static_cast<long long>(names.size()), static_cast<long long>(fileSize));
    for (const QString& name : names) {
        FUZZ_CHECK(!name.isEmpty(), "an empty name");
        FUZZ_CHECK(name.size() <= kServerRecordBytes - 1, "a name of %lld characters",
                   static_cast<long long>(name.size()));
        FUZZ_CHECK(!name.contains(QChar(0)) && !name.contains(QLatin1Char('\n')),
                   "a zero byte or a line end in a name");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        const QString path = fuzz::ScratchFile("scaling.cfg");
        QByteArray record("192.168.0.20");
        record.append(kServerRecordBytes - record.size(), '\0');
        fuzz::CheckLinearTime(
            "ReadServerHistory", kAccepted, fuzz::CommonPatterns(record + "\r\n"),
            [&](const QByteArray& in) { fuzz::WriteBytes(path, in); },
            [&](const QByteArray&) { (void)ReadServerHistory(path); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = fuzz::ScratchFile(files::kServerHistory);
    static const QString again = fuzz::ScratchFile("again.cfg");
    fuzz::WriteBytes(path, reinterpret_cast<const char*>(data), size);

    const QStringList names = ReadServerHistory(path);
    CheckNames(names, static_cast<qint64>(size));
    const QStringList reference =
        ReferenceReading(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    FUZZ_CHECK(names == reference, "%lld names read, %lld by the rules%s",
               static_cast<long long>(names.size()), static_cast<long long>(reference.size()),
               names.size() == reference.size() ? " (a name differs)" : "");

    // Read -> write -> read: the same names, in 102-byte records (100 bytes and CR LF).
    FUZZ_CHECK(WriteServerHistory(again, names), "cannot write");
    const QByteArray written = FormatServerHistory(names);
    FUZZ_CHECK(written.size() == names.size() * (kServerRecordBytes + 2),
               "records of the wrong size");
    const QStringList back = ReadServerHistory(again);
    FUZZ_CHECK(back == names, "%lld names written, %lld read back differently",
               static_cast<long long>(names.size()), static_cast<long long>(back.size()));
    return 0;
}
