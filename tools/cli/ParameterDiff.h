// The differences between two parameter sets (SensorSettings and colour teach table), by the
// names the operator reads on the panels.
#pragma once

#include <QStringList>

#include "core/ParameterImage.h"

namespace varnek::cli {

// One line per difference, settings in word order, then the teach table row by row (rows
// numbered 0 to 14 as on the teach-table panel, columns named as its headers name them in the
// reference's calculation mode, then GROUP):
//   "POWER: sensor 500, file 700"
//   "row 3 CTO: sensor 30, file 32"
// Empty when the sets are equal.
QStringList ParameterDifferences(const LinkRecords& sensor, const LinkRecords& reference);

// The name of setting word `word` (0..15).
QString SettingName(int word);

}  // namespace varnek::cli
