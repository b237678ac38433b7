#include "core/TextFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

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
        // Once beyond the int range the digits only keep it there.
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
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

namespace {

// The name a save's temporary file gets beside the file it saves, before it is renamed into
// place: "<name>.varnek-save." and six random letters or digits. Distinct enough that removing
// what a killed save left can never take a file of the operator's ("<name>.backup").
constexpr char kTemporaryMark[] = ".varnek-save.";

}  // namespace

QString TemporaryFileTemplate(const QString& path) {
    return path + QLatin1String(kTemporaryMark) + QStringLiteral("XXXXXX");
}

bool WriteFileAtomically(const QString& path, const QByteArray& content) {
    return WriteFileAtomically(
        path, [&content](QIODevice& file) { return file.write(content) == content.size(); });
}

bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const auto systemFail = [&fail] { return fail(QString::fromLocal8Bit(std::strerror(errno))); };
    // A symbolic link in the file's place keeps pointing at the file it names, which is saved.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    RemoveLeftTemporaries(target);
    // The permissions a plain write gives: the old file's, else the default for a new file.
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    mode_t mode = 0;
    if (::stat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    QTemporaryFile file(TemporaryFileTemplate(target));
    if (!file.open()) return fail(file.errorString());
    if (!write(file) || !file.flush()) return fail(file.errorString());
    if (::fsync(file.handle()) != 0 || ::fchmod(file.handle(), mode) != 0) return systemFail();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), targetName.constData()) != 0)
        return systemFail();
    file.setAutoRemove(false);
    return true;
}

int RemoveLeftTemporaries(const QString& path) {
    const QFileInfo file(path);
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(file.fileName() + QLatin1String(kTemporaryMark)) +
        QStringLiteral("[A-Za-z0-9]{6}")));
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
