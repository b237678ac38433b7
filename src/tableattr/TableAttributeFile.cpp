#include "tableattr/TableAttributeFile.h"

#include <QFileInfo>

#include "link/FileNames.h"
#include "link/TextFiles.h"
#include "shell/App.h"
#include "shell/toolkit/Popups.h"
#include "shell/toolkit/TableCells.h"
#include "shell/toolkit/WordTable.h"
#include "tableattr/TableAttrPanel.h"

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
    app.RowIndicatorColours = a.colours;
    for (int r = 0; r < kAttributeRows; ++r)
        SetTableCellText(app.TAP->rowTextTable, 1, r + 1, a.texts[static_cast<std::size_t>(r)]);
}

// Reads `path` into the program; false (and nothing changed) when the file is damaged.
bool TakeFile(App& app, const QString& path) {
    const std::optional<TableAttributes> a = ReadTableAttributes(path);
    if (!a) {
        qWarning(
            "varnek: %s is not a table-attribute file (60 lines: 45 colour numbers, 15 texts); "
            "nothing was loaded from it.",
            qPrintable(path));
        return false;
    }
    Take(app, *a);
    return true;
}

bool Write(const QString& path, const TableAttributes& a) {
    if (WriteTableAttributes(path, a)) return true;
    qWarning("varnek: the table attributes could not be written to %s.", qPrintable(path));
    return false;
}

}  // namespace

std::optional<TableAttributes> ReadTableAttributes(const QString& path) {
    // Only a regular file: a device or a pipe could block or never end.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    bool ok = false;
    const QByteArray content = ReadFileLimited(path, kMaxFileBytes, &ok);
    if (!ok) return std::nullopt;
    return ParseTableAttributes(content);
}

bool WriteTableAttributes(const QString& path, const TableAttributes& a) {
    return WriteFileAtomically(path, FormatTableAttributes(a));
}

TableAttributes PresentTableAttributes(App& app) {
    TableAttributes a;
    a.colours = app.RowIndicatorColours;
    for (int r = 0; r < kAttributeRows; ++r)
        a.texts[static_cast<std::size_t>(r)] = GetTableCellText(app.TAP->rowTextTable, 1, r + 1);
    return a;
}

void SaveTableAttributes(App& app) {
    const QString path = ChooseAttributeFile(app, false);
    if (path.isEmpty()) return;
    Write(path, PresentTableAttributes(app));
}

void LoadTableAttributes(App& app) {
    const QString path = ChooseAttributeFile(app, true);
    if (path.isEmpty()) return;
    const bool taken = TakeFile(app, path);
    ColourRowIndicators(app);
    if (taken) RedrawRowColourFigures(app);
}

void SaveStartupAttributes(App& app) {
    // A message that the file was saved would be false when it was not.
    if (!Write(app.paths.startupFile, PresentTableAttributes(app))) return;
    app.popups.MessagePopup(QStringLiteral("INFO!"),
                            QStringLiteral("File has been saved as \nstartup configuration file."));
}

void LoadStartupAttributes(App& app) {
    // Without the file the built-in colours stay: that is the normal first start.
    if (QFileInfo::exists(app.paths.startupFile)) TakeFile(app, app.paths.startupFile);
    ColourRowIndicators(app);
}

}  // namespace varnek
