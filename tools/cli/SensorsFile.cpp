/*
 * ReadSensorsFile reads at most one byte past the size limit, decodes the text and takes one
 * sensor from each line that is not blank or a comment. The first line it refuses ends the read
 * with kExitUsage and an empty list. NameRefusal checks a name's form, the firstLine hash catches
 * a repeated name, and ParseSensorLink checks the rest of the line.
 */
#include "tools/cli/SensorsFile.h"

#include <QHash>
#include <QRegularExpression>

#include "core/TextFiles.h"
#include "tools/cli/CliPaths.h"

namespace varnek::cli {
namespace {

// A sensors file for a line of sensors is small; a larger file is no sensors file.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
// NAME.ini must stay a file name every file system takes.
constexpr int kMaxNameLength = 100;

// The length is checked first; "." and ".." match the pattern, so they are refused separately.
QString NameRefusal(const QString& name) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (name.size() > kMaxNameLength)
        return QStringLiteral("the name is longer than %1 characters").arg(kMaxNameLength);
    if (!allowed.match(name).hasMatch() || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QStringLiteral(
                   "the name '%1' may hold only letters, digits, '-', '_' and '.' (it names the "
                   "sensor's file)")
            .arg(ShownInMessage(name));
    return {};
}

}  // namespace

SensorsFileResult ReadSensorsFile(const QString& path) {
    SensorsFileResult r;
    bool ok = false;
    // Reading one byte past the limit tells a file that is too large apart from one exactly at the
    // limit.
    const QByteArray content = ReadFileLimited(path, kMaxFileBytes + 1, &ok);
    if (!ok || content.size() > kMaxFileBytes) {
        r.status = kExitFile;
        r.error = ok ? QStringLiteral("%1 is larger than %2 bytes: no sensors file")
                           .arg(Shown(path))
                           .arg(kMaxFileBytes)
                     : QStringLiteral("cannot read the sensors file %1").arg(Shown(path));
        return r;
    }
    const QStringList lines = DecodeFileText(content).split(u'\n');
    QHash<QString, int> firstLine;  // name -> the line that names it
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming removes the '\r' of CRLF lines and leading spaces, so words[0] is never empty.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        const auto refuse = [&](const QString& why) {
            r.status = kExitUsage;
            r.error = QStringLiteral("%1 line %2: %3").arg(Shown(path)).arg(i + 1).arg(why);
            // The list is cleared, so a refused file never yields part of its sensors.
            r.sensors.clear();
            return r;
        };
        FleetSensor s;
        s.name = words[0];
        s.line = i + 1;
        if (const QString why = NameRefusal(s.name); !why.isEmpty()) return refuse(why);
        if (const auto seen = firstLine.constFind(s.name); seen != firstLine.constEnd())
            return refuse(
                QStringLiteral("the name '%1' stands on line %2 already").arg(s.name).arg(*seen));
        if (const QString why = ParseSensorLink(words.mid(1), s.link); !why.isEmpty())
            return refuse(why);
        // A name is recorded only once its whole line has been accepted.
        firstLine.insert(s.name, s.line);
        r.sensors.push_back(s);
    }
    // A file of only blank and comment lines is refused as well.
    if (r.sensors.empty()) {
        r.status = kExitUsage;
        r.error = QStringLiteral("%1 names no sensor").arg(Shown(path));
    }
    return r;
}

}  // namespace varnek::cli
