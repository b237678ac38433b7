// The fleet's sensors file: one sensor a line, "NAME tcp HOST:PORT" or
// "NAME com N|DEVICE [BAUD]", blank lines and lines starting with '#' left out. A name becomes
// the name of the sensor's parameter file (NAME.ini), so it holds only letters, digits, '-',
// '_' and '.', is no "." or "..", and stands once in the file.
#pragma once

#include <QString>
#include <vector>

#include "tools/cli/CliOptions.h"

namespace varnek::cli {

struct FleetSensor {
    QString name;
    Options link;  // tcpHost and tcpPort, or com and baud
    int line = 0;  // where the file names it, from 1
};

struct SensorsFileResult {
    std::vector<FleetSensor> sensors;  // in file order
    int status = kExitOk;  // kExitFile: the file cannot be read; kExitUsage: a line is refused
    QString error;         // why, naming the file and the line
};

SensorsFileResult ReadSensorsFile(const QString& path);

}  // namespace varnek::cli
