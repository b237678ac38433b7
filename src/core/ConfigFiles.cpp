/*
 * Reads and writes the link settings file, the server-name history and the parameter file. Every
 * reader caps how much it takes with ReadFileLimited, and every writer builds the whole byte image
 * first and hands it to WriteFileAtomically. The settings and history readers fall back to
 * defaults or an empty list when the file cannot be read. The parameter parser walks the decoded
 * text one token at a time and counts line ends, so that a refusal can name the line. It stops
 * after kParamWords numbers.
 */
#include "core/ConfigFiles.h"

#include <QFileInfo>
#include <algorithm>

#include "core/TextFiles.h"

namespace varnek {
namespace {

// Configuration files are tiny; anything larger is not one of ours and is read only in part.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

// Keeps the low 16 bits of the two's-complement value, so 65537 gives 1 and -1 gives 65535 instead
// of being refused.
Word ToWord(long long v) { return static_cast<Word>(static_cast<unsigned long long>(v) & 0xFFFF); }

}  // namespace

std::optional<ComSettingsValues> ReadComSettings(const QString& path, const ComSettingsValues& defaults) {
    bool ok = false;
    const QByteArray content = ReadFileLimited(path, kMaxConfigBytes, &ok);
    if (!ok) return std::nullopt;
    const QList<QByteArray> lines = SplitLines(WithoutUtf8Bom(content), 255);
    ComSettingsValues v = defaults;
    // A line index past the end yields nothing, so a short file leaves the later fields at the
    // values `defaults` holds.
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
    // One entry per 101 bytes of file, capped at 1000. Ten written records are 1020 bytes, which
    // gives 10 entries. A file under 101 bytes gives none, whatever it holds.
    const qint64 entries = std::min<qint64>(info.size() / 101, 1000);
    bool ok = false;
    // Room for each record's 102 bytes (100 plus CR LF), with slack for one more line.
    const QByteArray content = ReadFileLimited(path, (entries + 1) * 110, &ok);
    if (!ok) return {};
    const QList<QByteArray> lines = SplitLines(content, kServerRecordBytes);
    QStringList names;
    for (qint64 i = 0; i < entries && i < lines.size(); ++i) {
        QByteArray name = lines[static_cast<int>(i)];
        const qsizetype zero = name.indexOf('\0');
        if (zero >= 0) name.truncate(zero);
        // A record has room for 99 characters and the zero byte that ends them; a line without
        // that zero byte gives no longer a name than the program would write.
        name.truncate(kServerRecordBytes - 1);
        if (!name.isEmpty()) names.append(QString::fromLatin1(name));
    }
    return names;
}

QByteArray FormatServerHistory(const QStringList& names) {
    QByteArray out;
    for (const QString& name : names) {
        QByteArray record = name.left(kServerRecordBytes - 1).toLatin1();
        // Pads to exactly 100 bytes; because the name is at most 99 characters, each record holds
        // at least one zero byte.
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
    // Each line takes 12 bytes: a 10-character field and CR LF.
    out.reserve(kParamWords * 12);
    for (int k = 0; k < kParamWords; ++k)
        out += QByteArray::number(image[static_cast<std::size_t>(k)]).rightJustified(10, ' ') + "\r\n";
    return out;
}

bool WriteParameterFile(const QString& path, const ParameterImage& image) {
    return WriteFileAtomically(path, FormatParameterFile(image));
}

namespace {

// Only ASCII digits, so other Unicode digits make a token "not a number".
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// Why one whitespace-separated value of the file is refused; empty when it is a number
// 0..65535, which is then in `value`. A leading "+" and leading zeros are allowed.
QString CheckParameterValue(const QString& token, int line, Word* value) {
    const auto holds = [&](const QString& why) {
        return QStringLiteral("line %1 holds %2, which %3").arg(line).arg(ShownInMessage(token), why);
    };
    if (!IsShowableText(token)) return QStringLiteral("line %1 holds bytes that are not text").arg(line);
    qsizetype i = 0;
    const bool negative = token.startsWith(u'-');
    if (negative || token.startsWith(u'+')) ++i;
    unsigned long v = 0;
    qsizetype digits = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i, ++digits)
        v = std::min<unsigned long>(v * 10 + (token[i].unicode() - u'0'), 0x10000);
    if (digits > 0 && i == token.size()) {
        // "-0" passes as 0, since only a negative value above zero is refused.
        if (negative && v > 0) return holds(QStringLiteral("is below 0"));
        if (v > 0xFFFF) return holds(QStringLiteral("is above 65535"));
        *value = static_cast<Word>(v);
        return {};
    }
    // A point or comma with only digits after it, and a digit on at least one side, reads as a
    // fraction. "1.5", ".5" and "3." are "not a whole number"; a lone "." falls through to "not a
    // number".
    if (i < token.size() && (token[i] == u'.' || token[i] == u',')) {
        qsizetype j = i + 1;
        while (j < token.size() && IsDigit(token[j])) ++j;
        if (j == token.size() && (digits > 0 || j > i + 1))
            return holds(QStringLiteral("is not a whole number"));
    }
    // Everything else, such as "12a" or a bare "+", lands here.
    return QStringLiteral("line %1 holds '%2', which is not a number").arg(line).arg(ShownInMessage(token));
}

}  // namespace

ParameterFileResult ParseParameterFile(const QByteArray& content) {
    ParameterFileResult r;
    const QString text = DecodeFileText(content);
    const qsizetype n = text.size();
    int count = 0;
    int line = 1;
    qsizetype i = 0;
    while (count < kParamWords) {
        // A CR followed by LF is not counted, and the LF after it is, so CR LF raises the line
        // number once.
        for (; i < n && IsBlank(text[i]); ++i) {
            // A line ends with LF, CR LF or a lone CR.
            const bool loneCr = text[i] == u'\r' && (i + 1 >= n || text[i + 1] != u'\n');
            if (text[i] == u'\n' || loneCr) ++line;
        }
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && !IsBlank(text[i])) ++i;
        Word value = 0;
        // The token is the run of non-blanks. On the first refusal the result returns with ok
        // false and only the earlier words filled.
        r.error = CheckParameterValue(text.mid(start, i - start), line, &value);
        if (!r.error.isEmpty()) return r;
        r.words[static_cast<std::size_t>(count++)] = value;
    }
    // Reached only when the text ran out before kParamWords tokens.
    if (count < kParamWords) {
        if (count == 0)
            r.error = QStringLiteral("the file holds no numbers, %1 are needed").arg(kParamWords);
        else
            r.error = QStringLiteral("the file holds only %1 %2, %3 are needed")
                          .arg(count)
                          .arg(count == 1 ? QStringLiteral("number") : QStringLiteral("numbers"))
                          .arg(kParamWords);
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
        // Worded to follow "because", like the parser's messages.
        r.error = QStringLiteral("it cannot be opened");
        return r;
    }
    return ParseParameterFile(content);
}

}  // namespace varnek
