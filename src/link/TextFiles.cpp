#include "link/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <climits>

namespace varnek {

long long LeadingInteger(const QByteArray& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        digits = true;
        if (value < INT_MAX) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (!digits) return 0;
    // The int range reaches one further below zero than above it.
    return negative ? std::max(-value, static_cast<long long>(INT_MIN))
                    : std::min(value, static_cast<long long>(INT_MAX));
}

QByteArray WithoutUtf8Bom(const QByteArray& content) {
    return content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
}

QString DecodeFileText(const QByteArray& content) {
    if (const auto encoding = QStringConverter::encodingForData(content)) {
        QStringDecoder decoder(*encoding);  // drops the mark itself
        return decoder.decode(content);
    }
    return QString::fromUtf8(content);
}

QString ShownInMessage(QStringView value) {
    constexpr int kMaxShown = 20;
    return value.size() <= kMaxShown ? value.toString()
                                     : value.left(kMaxShown).toString() + QStringLiteral("...");
}

bool IsShowableText(QStringView value) {
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.isPrint() && c != QChar::ReplacementCharacter;
    });
}

QList<QByteArray> SplitLines(const QByteArray& content, int maxChars) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = content.size();
        QByteArray line = content.mid(start, end - start);
        if (!last && line.endsWith('\r')) line.chop(1);
        if (line.size() > maxChars) line.truncate(maxChars);
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

bool WriteFileAtomically(const QString& path, const QByteArray& content) {
    RemoveLeftTemporaries(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(content) != content.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

int RemoveLeftTemporaries(const QString& path, const QString& prefix) {
    const QFileInfo file(path);
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix + file.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    int removed = 0;
    const QDir dir = file.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!temporary.match(name).hasMatch()) continue;
        const QFileInfo left(dir.filePath(name));
        if (left.isSymLink() || !left.isFile()) continue;
        if (QFile::remove(left.filePath())) ++removed;
    }
    return removed;
}

QByteArray ReadFileLimited(const QString& path, qint64 maxBytes, bool* ok) {
    QFile f(path);
    // Only a regular file (or a link to one): opening a pipe waits for a writer that may never
    // come, and a device may never end.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    // A read reserves the whole length asked for first: ask no more than the file holds, so
    // that a small file does not cost the limit's worth of memory.
    return f.read(std::min(maxBytes, f.size()));
}

}  // namespace varnek
