/*
 * Reads a record file into a RecordHistory, picks the lines between the optional --from and --to
 * bounds, and then does one of three things with that range: prints per-signal statistics, writes
 * a CSV, or passes it to the renderer the program installed. Unreadable lines in the file only
 * cause a warning on `err`; the command still runs on the lines that were read. Each failure that
 * ends the command goes through the `fail` lambda, which fills `error` and returns the status.
 */
#include "tools/cli/HistoryCommand.h"

#include <QDir>
#include <algorithm>
#include <limits>

#include "core/RecordHistory.h"

namespace varnek::cli {
namespace {

// Per signal one tab-separated row: name, count, min, max, mean, std; "-" where no line is.
void PrintStats(const RecordHistory& h, RecordHistory::Range r, std::FILE* out) {
    std::fputs("signal\tcount\tmin\tmax\tmean\tstd\n", out);
    for (int s = 0; s < kRecordSignalCount; ++s) {
        const auto signal = static_cast<RecordSignal>(s);
        const std::string_view name = RecordSignalName(signal);
        const RecordHistory::Stats st = h.Statistics(signal, r);
        if (st.count == 0) {
            // A string_view is not null-terminated, so "%.*s" prints exactly `size()` characters;
            // the precision argument must be an int.
            std::fprintf(out, "%.*s\t0\t-\t-\t-\t-\n", static_cast<int>(name.size()), name.data());
            continue;
        }
        std::fprintf(out, "%.*s\t%zu\t%d\t%d\t%.3f\t%.3f\n", static_cast<int>(name.size()),
                     name.data(), st.count, st.min, st.max, st.mean, st.stddev);
    }
}

}  // namespace

int RunHistory(const Options& o, std::FILE* out, std::FILE* err, QString* error,
               const HistoryPictureRenderer& render) {
    // `error` must be non-null, since every failure path writes it. Returning the status lets each
    // failure be a single return statement.
    const auto fail = [error](int status, const QString& message) {
        *error = message;
        return status;
    };
    const QString shown = QDir::toNativeSeparators(o.file);
    RecordHistory h;
    QString why;
    if (!LoadRecordFile(o.file, h, &why))
        return fail(kExitFile, QStringLiteral("cannot read %1: %2").arg(shown, why));
    // Damaged lines do not stop the command. The warning says "line" or "lines" to match the
    // count.
    if (h.damagedLines() > 0)
        std::fprintf(err, "varnek-cli: %s: %zu %s could not be read (first: line %zu)\n",
                     qPrintable(shown), h.damagedLines(),
                     h.damagedLines() == 1 ? "line" : "lines", h.firstDamagedLine());
    const HistoryOptions& ho = o.history;
    // A missing bound becomes the extreme value of RecordTime, so it does not limit that side of
    // the range.
    const RecordHistory::Range r =
        h.Lines(ho.from.value_or(std::numeric_limits<RecordTime>::min()),
                ho.to.value_or(std::numeric_limits<RecordTime>::max()));
    switch (ho.action) {
        case HistoryAction::Stats:
            PrintStats(h, r, out);
            return kExitOk;
        case HistoryAction::Csv:
            if (!WriteRecordCsv(h, r, ho.out, &why))
                return fail(kExitFile, QStringLiteral("cannot write %1: %2")
                                           .arg(QDir::toNativeSeparators(ho.out), why));
            return kExitOk;
        case HistoryAction::Plot: {
            // `render` defaults to an empty function, so a program that installs none reports the
            // plot action as a usage error.
            if (!render) return fail(kExitUsage, QStringLiteral("this program cannot draw"));
            // The time axis: the bounds given, else the times of the lines taken.
            RecordTime from = 0, to = 0;
            // Takes the minimum and maximum time rather than the first and last, so lines out of
            // time order still give the full span. For times 5, 3 and 9, the axis runs from 3 to
            // 9. An empty range leaves it at 0..0.
            for (std::size_t i = r.first; i < r.last; ++i) {
                from = i == r.first ? h.time(i) : std::min(from, h.time(i));
                to = i == r.first ? h.time(i) : std::max(to, h.time(i));
            }
            // A bound given on the command line overrides the scanned one, so the axis can be
            // wider than the data.
            from = ho.from.value_or(from);
            to = ho.to.value_or(to);
            if (!render(h, from, to, ho.plotSignals, ho.width, ho.height, ho.out, &why))
                return fail(kExitFile, QStringLiteral("cannot write %1: %2")
                                           .arg(QDir::toNativeSeparators(ho.out), why));
            return kExitOk;
        }
    }
    // Reached only when `action` holds a value outside the enumerators handled above.
    return kExitUsage;
}

}  // namespace varnek::cli
