// `varnek-cli fleet backup|diff SENSORS DIR`: every sensor of a line at once, each over its own
// link, all in one event loop. backup reads each sensor's RAM parameter set as get does and
// writes DIR/<name>.ini with get's bytes; diff compares each with DIR/<name>.ini as diff does.
// A failing sensor never stops the others; a table says how each one ended.
#pragma once

#include <QString>
#include <cstdio>

#include "core/ConfigLocation.h"
#include "tools/cli/CliOptions.h"

namespace varnek::cli {

// Reads `o.file` (the sensors file) and carries out `o.fleet.action`. `out` gets diff's lines
// (each starting with the sensor's name) and then the table, one row per sensor in file order;
// `err` one line per failed sensor. COM-port numbers are mapped by the "ComPorts.cfg" that
// `location` reads. Returns the exit status; `error` holds the line of a failure that concerns
// the whole command (the sensors file), empty otherwise.
int RunFleet(const Options& o, const ConfigLocation& location, std::FILE* out, std::FILE* err,
             QString* error);

}  // namespace varnek::cli
