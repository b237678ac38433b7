#include "tableattr/TableAttributeFile.h"

#include <QFile>

#include "link/ParameterImage.h"
#include "link/TextFiles.h"
#include "settings/TeachTablePanel.h"
#include "shell/App.h"
#include "shell/toolkit/TableCells.h"
#include "shell/toolkit/WordTable.h"
#include "tableattr/TableAttrPanel.h"

namespace varnek {

std::array<int, kAttributeColours> DefaultRowIndicatorColours() {
    static constexpr int kRows[kCttRows] = {0xFF0000, 0x80FF00, 0x0000FF, 0x000000, 0xFF80C0,
                                            0xFFFF00, 0x808000, 0x800080, 0x80FFFF, 0xFF0080,
                                            0x400080, 0xFF00FF, 0x008000, 0x408080, 0x800000};
    std::array<int, kAttributeColours> out{};
    for (int i = 0; i < kAttributeColours; ++i) out[static_cast<std::size_t>(i)] = kRows[i % kCttRows];
    return out;
}

std::optional<TableAttributes> ReadTableAttributes(const QString& path) {
    bool ok = false;
    const QByteArray content = ReadFileLimited(path, 64 * 1024, &ok);
    if (!ok) return std::nullopt;
    const QList<QByteArray> lines = SplitLines(content, 4096);
    TableAttributes a;
    for (int i = 0; i < kAttributeColours && i < lines.size(); ++i) {
        bool isNumber = false;
        const int v = lines[i].trimmed().toInt(&isNumber);
        if (isNumber) a.colours[static_cast<std::size_t>(i)] = v;
    }
    for (int r = 0; r < kCttRows; ++r) {
        const int i = kAttributeColours + r;
        a.texts << (i < lines.size() ? QString::fromLatin1(lines[i].left(kRowTextMax)) : QString());
    }
    return a;
}

QByteArray FormatTableAttributes(const std::array<int, kAttributeColours>& colours, const QStringList& texts) {
    QByteArray out;
    for (int c : colours) out += QByteArray::number(c).rightJustified(10, ' ') + "\r\n";
    for (int r = 0; r < kCttRows; ++r) out += texts.value(r).left(kRowTextMax).toLatin1() + "\r\n";
    return out;
}

void ColourRowIndicators(App& app) {
    for (int r = 0; r < kCttRows; ++r) {
        const int colour = app.RowIndicatorColours[static_cast<std::size_t>(r)];
        SetTableCellBackground(app.TTP->gridCtt, 6, r + 1, colour);
        SetTableCellBackground(app.TAP->rowTextTable, 2, r + 1, colour);
        SetTableCellBackground(app.PGROUP->gridGroups, 2, r + 1, colour);
    }
}

void LoadStartupAttributes(App& app) {
    if (QFile::exists(app.paths.startupFile)) {
        if (const auto a = ReadTableAttributes(app.paths.startupFile)) {
            for (int i = 0; i < kAttributeColours; ++i)
                if (a->colours[static_cast<std::size_t>(i)])
                    app.RowIndicatorColours[static_cast<std::size_t>(i)] = *a->colours[static_cast<std::size_t>(i)];
            for (int r = 0; r < kCttRows; ++r)
                SetTableCellText(app.TAP->rowTextTable, 1, r + 1, a->texts.value(r));
        }
    }
    ColourRowIndicators(app);
}

}  // namespace varnek
