// `varnek-cli publish` and `fleet publish SENSORS`: data frames read as live reads them, each
// published as one JSON message to an MQTT broker, with a retained status and parameter set per
// sensor. Every sensor has its own link and its own broker connection (its own last will), all
// in one event loop; a sensor that fails never stops the others and is tried again.
#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "core/ConfigLocation.h"
#include "tools/cli/CliOptions.h"

namespace varnek::cli {

// publish (one sensor, reached as the other commands reach it, named by its identification) or
// fleet publish (the sensors of `o.file`, named by their NAME). Runs until `o.count` frames
// (publish) or until `stop` is called (Ctrl-C); `setStop` receives that function while the
// command runs. `out` gets the table at the end (sensor, frames, dropped), `err` one line per
// event (sensor or broker lost, back, tried again). Returns the exit status; `error` holds the
// line of a failure that ends the command (sensor unreachable at the start of publish, broker
// unreachable or refusing at the start, unreadable --auth or --cafile file).
int RunPublish(const Options& o, const ConfigLocation& location, std::FILE* out, std::FILE* err,
               QString* error, const std::function<void(std::function<void()> stop)>& setStop);

}  // namespace varnek::cli
