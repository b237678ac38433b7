// Row indicator colours and row texts, and their file: 60 lines (CR LF; a reader also accepts
// LF): lines 1-45 the 45 colours as decimal numbers right-aligned in 10 characters, lines
// 46-60 the texts of rows 0-14 (at most 99 characters each are taken).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace varnek {

class App;

inline constexpr int kAttributeColours = 45;
inline constexpr int kRowTextMax = 99;

// The colours rows 0-14 start with, three times over.
std::array<int, kAttributeColours> DefaultRowIndicatorColours();

struct TableAttributes {
    // A colour line that is missing or not a number leaves that entry unset (nullopt).
    std::array<std::optional<int>, kAttributeColours> colours;
    QStringList texts;  // 15 entries; missing lines are empty
};

std::optional<TableAttributes> ReadTableAttributes(const QString& path);
QByteArray FormatTableAttributes(const std::array<int, kAttributeColours>& colours, const QStringList& texts);

// Start-up: reads "StartupFile.cfg" when it exists (colours into RowIndicatorColours, texts
// into the row-text table), then colours the indicator cells of all three grids.
void LoadStartupAttributes(App& app);
// Sets the indicator cells of CTT row r in the teach table, the group table and the
// row-text table from RowIndicatorColours, for all 15 rows.
void ColourRowIndicators(App& app);

}  // namespace varnek
