#include "app/tableattr/TableAttributeFile.h"

#include <QDir>
#include <QFileInfo>

#include "app/App.h"
#include "app/tableattr/TableAttrPanel.h"
#include "core/FileNames.h"
#include "core/Popups.h"
#include "core/TextFiles.h"
#include "toolkit/TableCells.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// A well-formed file is about 60 * 10 bytes plus its texts; anything read beyond this bound
// could only be ignored.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// The file dialog of both directions; an empty path when nothing was chosen.
QString ChooseAttributeFile(App& app, bool forLoading) {
    FileSelectRequest request{app.paths.ProjectDir, QString::fromLatin1(files::kTableAttributes),
                              QStringLiteral("*.cfg"), QStringLiteral("TableAttributes"), true};
    request.mustExist = forLoading;
    const FileSelection chosen = app.popups.FileSelectPopup(request);
    if (chosen.result < 1) return {};
    return chosen.path;
}

void Take(App& app, const TableAttributes& a) {
    app.colourSpace.RowIndicatorColours = a.colours;
    for (int r = 0; r < kAttributeRows; ++r)
        SetTableCellText(app.TAP->rowTextTable, 1, r + 1, a.texts[static_cast<std::size_t>(r)]);
}

// Reads `path` into the program; nothing changed, and why, when the file cannot be taken.
QString TakeFile(App& app, const QString& path) {
    QString why;
    const std::optional<TableAttributes> a = ReadTableAttributes(path, &why);
    if (!a) {
        qWarning("varnek: %s was not loaded because %s.", qPrintable(path), qPrintable(why));
        return why;
    }
    Take(app, *a);
    return {};
}

// Why `path` could not be written, as far as the file system shows it.
QString WhyNotWritten(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir()) return QStringLiteral("its folder does not exist");
    if (file.isDir()) return QStringLiteral("it is a folder");
    if (!folder.isWritable()) return QStringLiteral("its folder cannot be written to");
    if (file.exists() && !file.isWritable()) return QStringLiteral("it is write-protected");
    return QStringLiteral("the system did not take it (is the disk full?)");
}

// Writes `a` to `path`; when that fails, the pop-up `failed` with the fault and the file.
bool Write(App& app, const QString& path, const TableAttributes& a, const char* failed) {
    if (WriteTableAttributes(path, a)) return true;
    const QString why = WhyNotWritten(path);
    qWarning("varnek: the table attributes could not be written to %s because %s.",
             qPrintable(path), qPrintable(why));
    app.popups.MessagePopup(QStringLiteral("ATTENTION!"),
                            QString::fromLatin1(failed).arg(why, QDir::toNativeSeparators(path)));
    return false;
}

}  // namespace

std::optional<TableAttributes> ReadTableAttributes(const QString& path, QString* why) {
    const QFileInfo info(path);
    QString fault;
    std::optional<TableAttributes> a;
    // Only a regular file: a device or a pipe could block or never end.
    if (!info.exists()) {
        fault = QStringLiteral("it does not exist");
    } else if (!info.isFile()) {
        fault = QStringLiteral("it is not a regular file");
    } else {
        bool ok = false;
        const QByteArray content = ReadFileLimited(path, kMaxFileBytes, &ok);
        if (ok)
            a = ParseTableAttributes(content, &fault);
        else
            fault = QStringLiteral("it cannot be opened");
    }
    if (why) *why = fault;
    return a;
}

bool WriteTableAttributes(const QString& path, const TableAttributes& a) {
    return WriteFileAtomically(path, FormatTableAttributes(a));
}

TableAttributes PresentTableAttributes(App& app) {
    TableAttributes a;
    a.colours = app.colourSpace.RowIndicatorColours;
    for (int r = 0; r < kAttributeRows; ++r)
        a.texts[static_cast<std::size_t>(r)] = GetTableCellText(app.TAP->rowTextTable, 1, r + 1);
    return a;
}

void SaveTableAttributes(App& app) {
    const QString path = ChooseAttributeFile(app, false);
    if (path.isEmpty()) return;
    Write(app, path, PresentTableAttributes(app),
          "The table attributes could not be saved because %1: \n%2");
}

void LoadTableAttributes(App& app) {
    const QString path = ChooseAttributeFile(app, true);
    if (path.isEmpty()) return;
    const QString refused = TakeFile(app, path);
    ColourRowIndicators(app);
    if (refused.isEmpty()) {
        RedrawRowColourFigures(app);
        return;
    }
    app.popups.MessagePopup(
        QStringLiteral("ATTENTION!"),
        QStringLiteral("The table attributes were not loaded because %1: \n%2 \n\nNo colour and no row text was changed.")
            .arg(refused, QDir::toNativeSeparators(path)));
}

void SaveStartupAttributes(App& app) {
    // A message that the file was saved would be false when it was not.
    if (!Write(app, app.paths.startupFile, PresentTableAttributes(app),
               "The startup configuration file could not be saved because %1: \n%2"))
        return;
    app.popups.MessagePopup(QStringLiteral("INFO!"),
                            QStringLiteral("File has been saved as \nstartup configuration file."));
}

void LoadStartupAttributes(App& app) {
    // Without the file the built-in colours stay: that is the normal first start.
    if (QFileInfo::exists(app.paths.startupFile)) TakeFile(app, app.paths.startupFile);
    ColourRowIndicators(app);
}

}  // namespace varnek
