// `varnek-cli history FILE [--from T] [--to T] ACTION`: a record file read back, its lines
// between the bounds summed up or exported. Needs no sensor.
#pragma once

#include <QString>
#include <cstdio>

#include "tools/cli/CliOptions.h"

namespace varnek::cli {

// Reads `o.file` and carries out `o.history.action`; the results go to `out`, the count of
// lines that could not be read to `err`. Returns the exit status; `error` holds the failure's
// line (without the program's name) when it is not kExitOk.
int RunHistory(const Options& o, std::FILE* out, std::FILE* err, QString* error);

}  // namespace varnek::cli
