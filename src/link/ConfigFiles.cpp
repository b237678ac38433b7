/*
 * Reads and writes the program's text configuration files: the link settings, the server history
 * and the parameter file. Each writer formats the whole content in memory and hands it to
 * WriteFileAtomically. Readers take at most a bounded size through ReadFileLimited. Missing
 * settings lines keep their defaults, but a parameter file must supply every value.
 */
#include "link/ConfigFiles.h"

#include <QFileInfo>

#include "link/TextFiles.h"

namespace varnek {
namespace {

// Configuration files are tiny; anything larger is not one of ours and is read only in part.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

// Keeps the low 16 bits, so -1 becomes 65535 and 65537 becomes 1.
Word ToWord(long long v) { return static_cast<Word>(static_cast<unsigned long long>(v) & 0xFFFF); }

}  // namespace

std::optional<ComSettingsValues> ReadComSettings(const QString& path, const ComSettingsValues& defaults) {
    bool ok = false;
    const QByteArray content = ReadFileLimited(path, kMaxConfigBytes, &ok);
    if (!ok) return std::nullopt;
    const QList<QByteArray> lines = SplitLines(content, 255);
    ComSettingsValues v = defaults;
    // Returns line i cut to maxChars, or nothing when the file is shorter, so a missing line keeps
    // the default value.
    const auto line = [&](int i, int maxChars) -> std::optional<QByteArray> {
        if (i >= lines.size()) return std::nullopt;
        return lines[i].left(maxChars);
    };
    if (auto l = line(0, 100)) v.InterfaceType = ToWord(LeadingInteger(*l));
    if (auto l = line(1, 100)) v.ComPort = ToWord(LeadingInteger(*l));
    if (auto l = line(2, 100)) v.BaudIndex = ToWord(LeadingInteger(*l));
    if (auto l = line(3, 255)) v.ServerName = QString::fromLatin1(*l);
    if (auto l = line(4, 31)) v.PortText = QString::fromLatin1(*l);
    return v;
}

QByteArray FormatComSettings(const ComSettingsValues& v) {
    QByteArray out;
    out += QByteArray::number(v.InterfaceType) + "\r\n";
    out += QByteArray::number(v.ComPort) + "\r\n";
    out += QByteArray::number(v.BaudIndex) + "\r\n";
    out += v.ServerName.left(255).toLatin1() + "\r\n";
    out += v.PortText.left(31).toLatin1() + "\r\n";
    return out;
}

bool WriteComSettings(const QString& path, const ComSettingsValues& v) {
    return WriteFileAtomically(path, FormatComSettings(v));
}

QStringList ReadServerHistory(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    // One entry per 101 bytes of file, at most 1000, with 110 bytes read per entry plus one spare:
    // a 1010-byte file gives 10 entries, read up to 1210 bytes.
    const qint64 entries = std::min<qint64>(info.size() / 101, 1000);
    bool ok = false;
    const QByteArray content = ReadFileLimited(path, (entries + 1) * 110, &ok);
    if (!ok) return {};
    const QList<QByteArray> lines = SplitLines(content, kServerRecordBytes);
    QStringList names;
    for (qint64 i = 0; i < entries && i < lines.size(); ++i) {
        QByteArray name = lines[static_cast<int>(i)];
        // Records are zero-padded; the name ends at the first zero byte, and empty records are
        // dropped.
        const qsizetype zero = name.indexOf('\0');
        if (zero >= 0) name.truncate(zero);
        if (!name.isEmpty()) names.append(QString::fromLatin1(name));
    }
    return names;
}

QByteArray FormatServerHistory(const QStringList& names) {
    QByteArray out;
    for (const QString& name : names) {
        // At most kServerRecordBytes - 1 characters, padded to exactly kServerRecordBytes, so
        // every record ends in at least one zero byte before CR LF.
        QByteArray record = name.left(kServerRecordBytes - 1).toLatin1();
        record.append(kServerRecordBytes - record.size(), '\0');
        out += record + "\r\n";
    }
    return out;
}

bool WriteServerHistory(const QString& path, const QStringList& names) {
    return WriteFileAtomically(path, FormatServerHistory(names));
}

QByteArray FormatParameterFile(const ParameterImage& image) {
    QByteArray out;
    out.reserve(kParamWords * 12);
    for (int k = 0; k < kParamWords; ++k)
        out += QByteArray::number(image[static_cast<std::size_t>(k)]).rightJustified(10, ' ') + "\r\n";
    return out;
}

bool WriteParameterFile(const QString& path, const ParameterImage& image) {
    return WriteFileAtomically(path, FormatParameterFile(image));
}

ParameterFileResult ParseParameterFile(const QByteArray& content) {
    ParameterFileResult r;
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = content.size();
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    // Takes whitespace-separated tokens until kParamWords are read; anything after them is
    // ignored.
    while (count < kParamWords) {
        while (i < n && isBlank(content[i])) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && !isBlank(content[i])) ++i;
        const QByteArray token = content.mid(start, i - start);
        // Only tokens of up to ten decimal digits count as numbers, so signs and points are
        // errors, and ten digits still fit in unsigned long long.
        bool isNumber = token.size() <= 10;
        for (char c : token) isNumber = isNumber && c >= '0' && c <= '9';
        if (!isNumber) {
            r.error = QStringLiteral("value %1 is not a number").arg(count + 1);
            return r;
        }
        const unsigned long long v = token.toULongLong();
        if (v > 0xFFFF) {
            // Values are counted from 1: a third token of 70000 reports "value 3 (70000)".
            r.error = QStringLiteral("value %2 (%1) is larger than 65535").arg(QString::fromLatin1(token)).arg(count + 1);
            return r;
        }
        r.words[static_cast<std::size_t>(count++)] = static_cast<Word>(v);
    }
    // A file that ends early fails here, naming how many values it held.
    if (count < kParamWords) {
        r.error = QStringLiteral("it holds %1 of the %2 values").arg(count).arg(kParamWords);
        return r;
    }
    r.ok = true;
    return r;
}

ParameterFileResult ReadParameterFile(const QString& path) {
    bool ok = false;
    // 106 numbers of 10 characters with line ends fit easily; a larger file is read in part.
    const QByteArray content = ReadFileLimited(path, 1024 * 1024, &ok);
    if (!ok) {
        ParameterFileResult r;
        r.error = QStringLiteral("it cannot be opened");
        return r;
    }
    return ParseParameterFile(content);
}

}  // namespace varnek
