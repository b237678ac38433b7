// `varnek-cli history FILE [--from T] [--to T] ACTION`: a record file read back, its lines
// between the bounds summed up or exported. Needs no sensor.
#pragma once

#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

#include "tools/cli/CliOptions.h"

namespace varnek::cli {

// Draws lines of a record file into a picture (PNG, or PDF for a ".pdf" path) without a
// display; false with `error` set when the file could not be written. Drawing needs widgets,
// which this library does not link: the program installs it.
using HistoryPictureRenderer =
    std::function<bool(const RecordHistory& h, RecordTime from, RecordTime to,
                       const std::vector<RecordSignal>& shown, int width, int height,
                       const QString& path, QString* error)>;

// Reads `o.file` and carries out `o.history.action`; the results go to `out`, the count of
// lines that could not be read to `err`. Returns the exit status; `error` holds the failure's
// line (without the program's name) when it is not kExitOk.
// `render` draws for the plot action.
int RunHistory(const Options& o, std::FILE* out, std::FILE* err, QString* error,
               const HistoryPictureRenderer& render = {});

}  // namespace varnek::cli
