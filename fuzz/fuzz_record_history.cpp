// Record files read back: whatever the bytes, RecordHistory takes exactly the lines, times and
// values that a separate, plain reading by the file's rules finds (lines split at LF, CR LF or
// a lone CR, fields split at tabs, numbers by std::from_chars, dates by a calendar of its own),
// with the same count of damaged lines and the same first one and fault; the same bytes fed in
// two pieces at any point give the same; the gaps are those the median rule gives, and the
// outline of every signal equals one found line by line.
//
// Input: byte 0 and 1 choose where the bytes are cut in two, byte 2 the columns of the outline,
// bytes 3 and 4 its bounds; the rest is the file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/RecordHistory.h"
#include "tests/core/RecordOutlineReference.h"

using namespace varnek;

namespace {

// The reference reading's result. It holds the time, values and 1-based line number of each
// accepted line. damaged counts the refused lines, while firstDamaged and fault are set by the
// first refused line only; fault keeps its initial value otherwise and is then not compared (see
// CheckEqual).
struct Reading {
    std::vector<RecordTime> times;
    std::vector<std::array<int, kRecordSignalCount>> values;
    std::vector<std::size_t> lineNumbers;
    std::size_t damaged = 0;
    std::size_t firstDamaged = 0;
    RecordLineFault fault = RecordLineFault::FieldCount;
};

// An empty view passes, but Judge fixes the lengths first, so every part checked here has 2 or 4
// characters.
bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only; with at most four of them there is no overflow, e.g. "2013" gives 2013.
int Number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Days from 1970-01-01, counted from 0000-01-01 with the leap years before the year.
std::int64_t Days(int y, int m, int d) {
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
    // Counts the leap years in years 0 to y-1. For y = 1970 that is 493 - 20 + 5 = 478, so
    // Days(1970, 1, 1) = 719050 + 478 - 719528 = 0.
    const std::int64_t leapsBefore = (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
    return 365LL * y + leapsBefore + kBefore[m - 1] + (leap && m > 2 ? 1 : 0) + d - 1 - 719528;
}

// Year 0000 counts as a leap year (0 % 400 == 0). For example, 02-29-2012 passes and 02-29-2013
// does not.
bool Calendar(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
    const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return d <= lengths[m - 1];
}

// The fault of a line, or none (the line's time and values then filled in).
std::optional<RecordLineFault> Judge(std::string_view line, RecordTime& t,
                                     std::array<int, kRecordSignalCount>& v) {
    using F = RecordLineFault;
    // An over-long line is refused as FieldCount before it is split.
    if (line.size() > RecordHistory::kMaxLineBytes) return F::FieldCount;
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Splitting at every tab gives one field more than there are tabs, so 11 fields means exactly
    // 10 tabs. Empty fields are kept and later fail as Number.
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() != 11) return F::FieldCount;
    const std::string_view date = fields[0], time = fields[1];
    // The date is MM-DD-YYYY: "05-03-2013" gives month 5, day 3, year 2013.
    if (date.size() != 10 || date[2] != '-' || date[5] != '-' || !AllDigits(date.substr(0, 2)) ||
        !AllDigits(date.substr(3, 2)) || !AllDigits(date.substr(6)))
        return F::Date;
    const int month = Number(date.substr(0, 2)), day = Number(date.substr(3, 2)),
              year = Number(date.substr(6));
    if (!Calendar(year, month, day)) return F::Date;
    if (time.size() != 8 || time[2] != ':' || time[5] != ':' || !AllDigits(time.substr(0, 2)) ||
        !AllDigits(time.substr(3, 2)) || !AllDigits(time.substr(6)))
        return F::Time;
    const int h = Number(time.substr(0, 2)), m = Number(time.substr(3, 2)),
              s = Number(time.substr(6));
    // 24:00:00 and 23:60:00 are refused.
    if (h > 23 || m > 59 || s > 59) return F::Time;
    // Seconds from 1970-01-01 00:00:00, so 01-02-1970 00:00:01 gives 86401.
    t = Days(year, month, day) * 86400 + h * 3600 + m * 60 + s;
    for (int k = 0; k < kRecordSignalCount; ++k) {
        const std::string_view f = fields[2 + k];
        long long x = 0;
        // from_chars takes a leading '-' but no '+' or blanks, and must use the whole field; an
        // empty field fails here. A too-large number counts as Range, not as Number.
        const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), x);
        if (end != f.data() + f.size() || (error != std::errc() && error != std::errc::result_out_of_range))
            return F::Number;
        // Only delta C is signed (-32768..32767); every other signal must be in 0..65535.
        const bool signedValue = k == static_cast<int>(RecordSignal::DeltaC);
        if (error != std::errc() || x < (signedValue ? -32768 : 0) || x > (signedValue ? 32767 : 65535))
            return F::Range;
        v[k] = static_cast<int>(x);
    }
    return std::nullopt;
}

Reading ReferenceReading(std::string_view file) {
    Reading r;
    // Every line is numbered, including empty, header and damaged ones.
    std::size_t lineNumber = 0;
    const auto damaged = [&](RecordLineFault f) {
        if (r.damaged++ == 0) {
            r.firstDamaged = lineNumber;
            r.fault = f;
        }
    };
    std::size_t start = 0;
    while (start < file.size()) {
        // CR LF counts as one break (see the step below), so "a\r\r\nb" gives "a", an empty line,
        // then "b".
        const std::size_t brk = file.find_first_of("\r\n", start);
        ++lineNumber;
        // Bytes after the last break are damaged as Cut and take a line number; reading stops
        // there.
        if (brk == std::string_view::npos) {  // no line break after it
            damaged(RecordLineFault::Cut);
            break;
        }
        const std::string_view line = file.substr(start, brk - start);
        start = brk + (file.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
        // Empty lines and lines starting "DATE\tTIME" are neither kept nor damaged.
        if (line.empty() || line.substr(0, 9) == "DATE\tTIME") continue;
        RecordTime t = 0;
        std::array<int, kRecordSignalCount> v{};
        if (const auto fault = Judge(line, t, v)) {
            damaged(*fault);
            continue;
        }
        r.times.push_back(t);
        r.values.push_back(v);
        r.lineNumbers.push_back(lineNumber);
    }
    return r;
}

// The threshold comes from the median of the positive steps (for an even count, the upper of the
// two middle steps). Steps 10, 10, 80 give a median of 10. A gap starts at each index where time
// goes back or jumps beyond the threshold; equal times start none.
std::vector<std::size_t> ReferenceGaps(const std::vector<RecordTime>& t) {
    std::vector<RecordTime> steps;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] > t[i - 1]) steps.push_back(t[i] - t[i - 1]);
    std::sort(steps.begin(), steps.end());
    const RecordTime median = steps.empty() ? 0 : steps[steps.size() / 2];
    const RecordTime threshold =
        std::max(RecordHistory::kMinGapSeconds, RecordHistory::kGapFactor * median);
    std::vector<std::size_t> gaps;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] < t[i - 1] || t[i] - t[i - 1] > threshold) gaps.push_back(i);
    return gaps;
}

void CheckEqual(const RecordHistory& h, const Reading& r, const char* how) {
    FUZZ_CHECK(h.size() == r.times.size(), "%s: %zu lines, the reference %zu", how, h.size(),
               r.times.size());
    FUZZ_CHECK(h.damagedLines() == r.damaged, "%s: %zu damaged, the reference %zu", how,
               h.damagedLines(), r.damaged);
    FUZZ_CHECK(h.firstDamagedLine() == r.firstDamaged, "%s: first damaged %zu, the reference %zu",
               how, h.firstDamagedLine(), r.firstDamaged);
    // The fault is compared only when some line was damaged.
    FUZZ_CHECK(r.damaged == 0 || h.firstDamagedFault() == r.fault, "%s: fault %d, the reference %d",
               how, static_cast<int>(h.firstDamagedFault()), static_cast<int>(r.fault));
    for (std::size_t i = 0; i < h.size(); ++i) {
        FUZZ_CHECK(h.time(i) == r.times[i], "%s: line %zu time", how, i);
        FUZZ_CHECK(h.lineNumber(i) == r.lineNumbers[i], "%s: line %zu number %zu, the reference %zu",
                   how, i, h.lineNumber(i), r.lineNumbers[i]);
        for (int s = 0; s < kRecordSignalCount; ++s)
            FUZZ_CHECK(h.value(RecordSignal(s), i) == r.values[i][s], "%s: line %zu signal %d", how,
                       i, s);
    }
    // is_sorted allows equal neighbours, so repeated times still count as ascending.
    FUZZ_CHECK(h.timesAscending() == std::is_sorted(r.times.begin(), r.times.end()),
               "%s: ascending", how);
}

// NaN never equals itself, so two NaN values at the same time are taken as the same point.
bool SamePoints(const std::vector<RecordHistory::Point>& a,
                const std::vector<RecordHistory::Point>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.time == y.time &&
                      (std::isnan(x.value) ? std::isnan(y.value) : x.value == y.value);
           });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzz::WantScalingCheck()) {
        // One record line in the file's format, used as the seed for the scaling patterns.
        const QByteArray line = "05-03-2013\t14:07:09\t1023\t2047\t511\t3120\t2890\t1534\t3\t-12\t35\r\n";
        // Inputs of up to 4 MiB (4 << 20 bytes).
        fuzz::CheckLinearTime("RecordHistory", 4 << 20, fuzz::CommonPatterns(line),
                              [](const QByteArray& in) {
                                  RecordHistory h;
                                  h.Feed(in.constData(), static_cast<std::size_t>(in.size()));
                                  h.Finish();
                                  std::vector<RecordHistory::Point> out;
                                  // The outline over the whole time span at 1920 columns, only
                                  // when there is at least one line.
                                  if (!h.empty())
                                      h.Outline(RecordSignal::Red, h.time(0), h.time(h.size() - 1),
                                                1920, out);
                              });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first five bytes are control bytes, so shorter inputs are skipped.
    if (size < 5) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 5, size - 5);
    // The cut lies in 0..file.size(). For a 10-byte file with control bytes 1 and 2: 258 % 11 = 5.
    const std::size_t cut = file.empty() ? 0 : (data[0] * 256u + data[1]) % (file.size() + 1);
    // Gives 1 to 256 columns.
    const int columns = 1 + data[2];

    RecordHistory whole;
    whole.Feed(file.data(), file.size());
    whole.Finish();
    const Reading reference = ReferenceReading(file);
    CheckEqual(whole, reference, "whole");
    FUZZ_CHECK(whole.gapStarts() == ReferenceGaps(reference.times), "gaps");

    RecordHistory pieces;
    // The cut may split a line or a CR LF pair, and the result must still equal the reference.
    pieces.Feed(file.data(), cut);
    (void)pieces.gapStarts();  // read between the pieces, as the follower does
    pieces.Feed(file.data() + cut, file.size() - cut);
    pieces.Finish();
    CheckEqual(pieces, reference, "two pieces");

    if (whole.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(reference.times.begin(), reference.times.end());
    // from lies between min - 4 and min + 11, and to between max - 11 and max + 4. The bounds may
    // therefore lie outside the data or cross when the span is short.
    const RecordTime from = *lo + (data[3] % 16) - 4;
    const RecordTime to = *hi - (data[4] % 16) + 4;
    std::vector<RecordHistory::Point> out;
    for (int s = 0; s < kRecordSignalCount; ++s) {
        // The same out vector is passed for every signal, and each result is compared with the
        // line-by-line reference.
        whole.Outline(RecordSignal(s), from, to, columns, out);
        FUZZ_CHECK(SamePoints(out, ReferenceOutline(whole, RecordSignal(s), from, to, columns)),
                   "outline of signal %d, %d columns", s, columns);
    }
    return 0;
}
