/*
 * Compares the settings words and the colour teach table of two LinkRecords and turns each
 * difference into one line named by the panels' labels. SettingName is also used by the JSON
 * parameter set, so the labels here and the JSON keys match.
 */
#include "tools/cli/ParameterDiff.h"

namespace varnek::cli {
namespace {

// The labels of the settings panel (GROUPS is the group panel's switch); word 15 has no control.
constexpr const char* kSettingNames[kHeaderWords] = {
    "POWER",      "PMODE",   "AVERAGE", "EVALUATION MODE", "INTEGRAL", "INTLIM",
    "MAXCOL-No.", "OUTMODE", "TRIGGER", "EXTEACH",         "CALCMODE", "DYN WIN LO",
    "DYN WIN HI", "GROUPS",  "HOLD",    "word 15"};

// The teach table's column headers per calculation mode (the fifth column of the
// three-dimensional modes has none).
constexpr const char* kColumnTitles[4][kCttValuesPerRow] = {
    {"X", "Y", "CTO", "INT", "ITO"},
    {"s", "i", "siTO", "M", "MTO"},
    {"X", "Y", "INT", "TOL", ""},
    {"s", "i", "M", "TOL", ""},
};

// calcmode 0 to 3 picks a row of titles; a calcmode of 4 or more, or an empty title, falls back to
// "column N", counted from 1. Example: calcmode 2, column 4 has the title "", so the name is
// "column 5".
QString ColumnName(Word calcmode, int column) {
    const char* title = calcmode < 4 ? kColumnTitles[calcmode][column] : "";
    return *title != '\0' ? QString::fromLatin1(title)
                          : QStringLiteral("column %1").arg(column + 1);
}

QString Line(const QString& name, Word sensor, Word file) {
    return QStringLiteral("%1: sensor %2, file %3").arg(name).arg(sensor).arg(file);
}

}  // namespace

// A word outside 0..15 gives an empty string rather than reading past the table.
QString SettingName(int word) {
    return word >= 0 && word < kHeaderWords ? QString::fromLatin1(kSettingNames[word]) : QString();
}

QStringList ParameterDifferences(const LinkRecords& sensor, const LinkRecords& reference) {
    QStringList out;
    for (int k = 0; k < kHeaderWords; ++k)
        if (sensor.settings[k] != reference.settings[k])
            out << Line(SettingName(k), sensor.settings[k], reference.settings[k]);
    // Columns are named by the reference's calculation mode, even when the sensor's own CALCMODE
    // word differs and is listed as a difference above.
    const Word calcmode = reference.settings[Calcmode];
    for (int r = 0; r < kCttRows; ++r) {
        const auto row = static_cast<std::size_t>(r);
        for (int c = 0; c < kCttValuesPerRow; ++c) {
            const auto col = static_cast<std::size_t>(c);
            const Word s = sensor.ctt.CttValues[row][col];
            const Word f = reference.ctt.CttValues[row][col];
            if (s != f)
                out << Line(QStringLiteral("row %1 %2").arg(r).arg(ColumnName(calcmode, c)), s,
                            f);
        }
        // The group is compared after the row's values, so it is always the last line of its row.
        if (sensor.ctt.CttGroups[row] != reference.ctt.CttGroups[row])
            out << Line(QStringLiteral("row %1 GROUP").arg(r), sensor.ctt.CttGroups[row],
                        reference.ctt.CttGroups[row]);
    }
    return out;
}

}  // namespace varnek::cli
