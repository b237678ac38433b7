// Small helpers shared by the readers and writers of the program's text files.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace varnek {

// The usual leading-integer rule: optional blanks, an optional sign and digits; text that
// does not start with a number gives 0. Values beyond the int range are clamped.
long long LeadingInteger(const QByteArray& text);

// The content without a UTF-8 byte-order mark at its start (editors on Windows write one).
QByteArray WithoutUtf8Bom(const QByteArray& content);

// The text of a file: decoded by its byte-order mark (UTF-8, UTF-16, UTF-32) when it starts
// with one, the mark dropped; otherwise read as UTF-8.
QString DecodeFileText(const QByteArray& content);

// A value refused in a file, as a message shows it so that the operator can find it in an
// editor: at most 20 characters, "..." after a longer one.
QString ShownInMessage(QStringView value);
// Whether `value` is text a message can show: no control characters and no bytes that could
// not be decoded.
bool IsShowableText(QStringView value);

// Splits file content into lines at LF, dropping one CR before each LF. Each line is cut to
// at most `maxChars` bytes (the rest of that line is skipped, as a line reader with a limit
// does).
QList<QByteArray> SplitLines(const QByteArray& content, int maxChars);

// Writes `content` to `path` through a temporary file (TemporaryFileTemplate) that is renamed
// into place, so a crash never leaves half a file; the file keeps its permissions. Temporaries
// that an earlier, killed save of the same file left behind are removed first. Returns false
// when the file could not be written.
bool WriteFileAtomically(const QString& path, const QByteArray& content);
// The same with the content written by `write` into the open temporary file (for content too
// large to hold at once); `write` returns false when a write failed. On failure `error` (when
// given) holds the system's words for it.
bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error = nullptr);

// The template (for QTemporaryFile) of the temporary file that saves `path`:
// "<path>.varnek-save.XXXXXX".
QString TemporaryFileTemplate(const QString& path);

// A save that is killed between creating its temporary file and renaming it into place leaves
// the temporary beside the file. Removes the regular files of `path`'s directory named as
// TemporaryFileTemplate names them (six letters or digits in place of the Xs); nothing else
// (no other name, no folder, no symbolic link). Returns how many were removed.
int RemoveLeftTemporaries(const QString& path);

// Reads at most `maxBytes` of a regular file; a missing or unreadable file, or anything that
// is not a regular file (a pipe, a device, a folder), gives an empty array and `ok` false.
QByteArray ReadFileLimited(const QString& path, qint64 maxBytes, bool* ok = nullptr);

}  // namespace varnek
