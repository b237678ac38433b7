/*
 * Parses record-file text, which may arrive in chunks, into a time column and nine 16-bit signal
 * columns, and answers the queries a plot and an export need. Feed splits bytes into lines across
 * chunk boundaries and hands each line to TakeLine, which checks the date, the time and the nine
 * numbers; damaged lines are counted but not stored. ExtendPyramids then grows per-signal min/max
 * trees, which KeyRange uses to summarise many lines at once. gapStarts caches where the time
 * steps jump, and Outline reduces a time window to at most two points per column.
 */
#include "core/RecordHistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/TextFiles.h"

namespace varnek {

namespace {

// These are the export column titles in RecordSignal order; WriteRecordCsv puts them after "time".
constexpr std::array<std::string_view, kRecordSignalCount> kSignalNames = {
    "R", "G", "B", "X", "Y", "INT", "C-No", "delta C", "TEMP"};
// These are the lower-case names that ParseRecordSignal accepts, in the same order, so an index
// found here is the RecordSignal itself.
constexpr std::array<std::string_view, kRecordSignalCount> kSignalOptionNames = {
    "r", "g", "b", "x", "y", "int", "cno", "deltac", "temp"};
constexpr int kDeltaC = static_cast<int>(RecordSignal::DeltaC);
// A line starting with these bytes is the title line; it is skipped and not counted as damaged.
constexpr std::string_view kTitleStart = "DATE\tTIME";
constexpr RecordTime kSecondsPerDay = 86400;
// Holds the sum of squares in Statistics. Each square is below 2^32, so a 64-bit sum could
// overflow after about 4 billion lines.
__extension__ typedef unsigned __int128 UnsignedWide;

// Days from 1970-01-01 to y-m-d on the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day at its end, so January and February belong to
    // the previous year.
    y -= m <= 2;
    // era is floor(y / 400) for negative years too, which keeps yoe in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Gives the day within the March-based year. For example, March 1 gives 0, and January 1 (m 1
    // becomes 10) gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 −
    // 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t y;
    unsigned m;
    unsigned d;
};

// Inverts DaysFromCivil by moving the day number to a March-1 origin, splitting it into 400-year
// eras of 146097 days, and then recovering the year, the March-based month and the day.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 of a March-based year fall in the next calendar year.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; DayOf checks this before it calls.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Two decimal digits at p, or -1.
int TwoDigits(const char* p) {
    // Unsigned subtraction turns any byte below '0' into a huge value, so one < 10 test rejects
    // every non-digit.
    const unsigned a = static_cast<unsigned char>(p[0]) - '0';
    const unsigned b = static_cast<unsigned char>(p[1]) - '0';
    return a < 10 && b < 10 ? static_cast<int>(a * 10 + b) : -1;
}

// Day number of a calendar date, or -1 when there is no such day (year 0000 to 9999).
std::int64_t DayOf(int year, int month, int day) {
    // The order of the || tests means DaysInMonth is reached only once month is known to be 1..12.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return -1;
    // 0000-01-01 is −719528 days, so adding 10^9 keeps every valid day far above −1; callers
    // subtract the offset again.
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
           1000000000;  // kept non-negative so that -1 can say "none"
}

// Seconds of the day of "HH:MM:SS" at p (8 bytes), or -1.
RecordTime SecondsOfDay(const char* p) {
    // Reads bytes 0..7; both callers pass exactly 8 bytes.
    if (p[2] != ':' || p[5] != ':') return -1;
    const int h = TwoDigits(p), m = TwoDigits(p + 3), s = TwoDigits(p + 6);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return -1;
    // For example, 12:34:56 gives 43200 + 2040 + 56 = 45296.
    return h * 3600 + m * 60 + s;
}

// A plain decimal number: an optional '-' and at least one digit, nothing else. Returns false
// for anything else; `value` saturates far outside the 16-bit ranges.
bool PlainNumber(const char* p, const char* end, std::int32_t& value) {
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p == end) return false;
    std::int32_t v = 0;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d > 9) return false;
        // Once v reaches 10^6, further digits are still checked but not added, so v stays below
        // 10^7 and cannot overflow; such a value is out of range anyway.
        if (v < 1000000) v = v * 10 + static_cast<std::int32_t>(d);
    }
    // A lone '-' has already returned false; "-0" gives 0.
    value = negative ? -v : v;
    return true;
}

}  // namespace

// s must be one of the kRecordSignalCount signals, because the index is not checked.
std::string_view RecordSignalName(RecordSignal s) { return kSignalNames[static_cast<int>(s)]; }

bool ParseRecordSignal(std::string_view name, RecordSignal& out) {
    for (int i = 0; i < kRecordSignalCount; ++i) {
        const std::string_view n = kSignalOptionNames[i];
        // Only the given name is folded to lower case, since the table is already lower case;
        // "DeltaC" thus matches "deltac".
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            })) {
            out = static_cast<RecordSignal>(i);
            return true;
        }
    }
    return false;
}

QString FormatRecordTimeIso(RecordTime t) {
    // Floor division also for negative times: t = −1 gives day −1 and second 86399, not day 0.
    const std::int64_t days = t >= 0 ? t / kSecondsPerDay : -((-t - 1) / kSecondsPerDay) - 1;
    const RecordTime sec = t - days * kSecondsPerDay;
    const Civil c = CivilFromDays(days);
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d",
                                static_cast<long long>(c.y), c.m, c.d, static_cast<int>(sec / 3600),
                                static_cast<int>(sec / 60 % 60), static_cast<int>(sec % 60));
    return QString::fromLatin1(text, n);
}

bool ParseRecordTimeIso(std::string_view text, RecordTime& out) {
    // Three forms are accepted: YYYY-MM-DD, YYYY-MM-DDTHH:MM and YYYY-MM-DDTHH:MM:SS, each with a
    // space allowed in place of T.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return false;
    const char* p = text.data();
    // The year is read as two digit pairs, which limits it to 0000..9999.
    const int y1 = TwoDigits(p), y2 = TwoDigits(p + 2);
    if (y1 < 0 || y2 < 0 || p[4] != '-' || p[7] != '-') return false;
    // TwoDigits gives −1 for a bad month or day, and DayOf rejects that.
    const std::int64_t day = DayOf(y1 * 100 + y2, TwoDigits(p + 5), TwoDigits(p + 8));
    if (day < 0) return false;
    RecordTime seconds = 0;
    if (text.size() > 10) {
        if (p[10] != 'T' && p[10] != ' ') return false;
        // "HH:MM" is read as "HH:MM:00".
        const char full[8] = {p[11], p[12], p[13], p[14], p[15], ':',
                              text.size() == 19 ? p[17] : '0', text.size() == 19 ? p[18] : '0'};
        // In the 16-byte form there is no p[16], so this colon is checked only for 19 bytes;
        // SecondsOfDay checks the one at p[13] as full[2].
        if (text.size() == 19 && p[16] != ':') return false;
        seconds = SecondsOfDay(full);
        if (seconds < 0) return false;
    }
    // Removes DayOf's offset, so 1970-01-01T00:00 gives 0.
    out = (day - 1000000000) * kSecondsPerDay + seconds;
    return true;
}

// --- Reading ---------------------------------------------------------------------------------

void RecordHistory::Reserve(std::size_t lines) {
    // Only capacity changes; no line is added.
    times_.reserve(lines);
    for (auto& column : values_) column.reserve(lines);
}

// Assigning a fresh object resets every column, pyramid, counter and the cached gap list together.
void RecordHistory::Clear() { *this = RecordHistory(); }

void RecordHistory::Feed(const char* bytes, std::size_t count) {
    const char* p = bytes;
    const char* const end = bytes + count;
    // A CR that ended the previous chunk may be half of a CR LF. An LF that opens this chunk is
    // then dropped rather than counted as one more, empty, line.
    if (lfMayFollow_ && p < end) {
        lfMayFollow_ = false;
        if (*p == '\n') ++p;
    }
    const std::size_t linesBefore = times_.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\n' && *q != '\r') ++q;
        if (q == end) {  // no line break yet: keep what judging the line needs
            // partial_ keeps at most kMaxLineBytes + 1 bytes, enough to tell that a line is too
            // long, while partialBytes_ counts all of them. For example, a 5000-byte line spread
            // over chunks stores kMaxLineBytes + 1 bytes and counts 5000.
            const std::size_t room = kMaxLineBytes + 1 - std::min(partial_.size(), kMaxLineBytes + 1);
            partial_.insert(partial_.end(), p, p + std::min<std::size_t>(room, end - p));
            partialBytes_ += static_cast<std::size_t>(end - p);
            break;
        }
        // A line wholly inside this chunk is parsed in place, without copying.
        if (partialBytes_ == 0) {
            TakeLine(p, q);
        } else {
            const std::size_t room = kMaxLineBytes + 1 - std::min(partial_.size(), kMaxLineBytes + 1);
            partial_.insert(partial_.end(), p, p + std::min<std::size_t>(room, q - p));
            partialBytes_ += static_cast<std::size_t>(q - p);
            // The line is judged by the full count, not by what partial_ kept, so a too-long line
            // is caught even though only its start was stored.
            if (partialBytes_ > kMaxLineBytes) {
                ++linesSeen_;
                // TakeLine is skipped here, so the line is counted here, with the same fault that
                // a too-long line read in one piece gets.
                Damaged(RecordLineFault::FieldCount);
            } else {
                TakeLine(partial_.data(), partial_.data() + partial_.size());
            }
            partial_.clear();
            partialBytes_ = 0;
        }
        // Each of CR, LF and CR LF ends exactly one line.
        p = q + 1;
        if (*q == '\r') {
            if (p == end) lfMayFollow_ = true;
            else if (*p == '\n') ++p;
        }
    }
    // Pyramids and gaps change only when a line was stored; blank, title and damaged lines leave
    // them as they were.
    if (times_.size() != linesBefore) {
        gapsKnown_ = false;
        ExtendPyramids();
    }
}

// Bytes after the last line break form a line without its end; here that line is counted as
// damaged (Cut) and is not parsed.
void RecordHistory::Finish() {
    lfMayFollow_ = false;
    if (partialBytes_ == 0) return;
    ++linesSeen_;
    Damaged(RecordLineFault::Cut);
    partial_.clear();
    partialBytes_ = 0;
}

void RecordHistory::Damaged(RecordLineFault fault) {
    // Only the first fault keeps its line number (linesSeen_, counted from 1) and its kind; later
    // faults only raise the count.
    if (damaged_++ == 0) {
        firstDamaged_ = linesSeen_;
        firstFault_ = fault;
    }
}

void RecordHistory::TakeLine(const char* begin, const char* end) {
    // Every line is counted here, including blank, title and damaged ones, so linesSeen_ equals
    // this line's number in the file.
    ++linesSeen_;
    const auto length = static_cast<std::size_t>(end - begin);
    if (length == 0) return;
    if (length >= kTitleStart.size() && std::memcmp(begin, kTitleStart.data(), kTitleStart.size()) == 0)
        return;
    if (length > kMaxLineBytes) return Damaged(RecordLineFault::FieldCount);

    // The eleven fields.
    const char* fields[12];
    // fields[i] is where field i begins. fields[11] is later set to one past end, so fieldLength
    // works for the last field too.
    fields[0] = begin;
    int n = 1;
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\t') continue;
        // An eleventh tab would mean twelve fields, so the loop stops before fields[12] is
        // written.
        if (n == 11) return Damaged(RecordLineFault::FieldCount);
        fields[n++] = p + 1;
    }
    if (n != 11) return Damaged(RecordLineFault::FieldCount);
    fields[11] = end + 1;
    // This is the length of field i without its tab: the next field's start minus one.
    const auto fieldLength = [&](int i) { return fields[i + 1] - 1 - fields[i]; };

    // MM-DD-YYYY
    const char* d = fields[0];
    if (fieldLength(0) != 10) return Damaged(RecordLineFault::Date);
    // The date is parsed again only when lastDay_ is negative or its 10 bytes differ from the last
    // date that parsed, so lines of one day share one parse.
    if (lastDay_ < 0 || std::memcmp(d, lastDate_, sizeof lastDate_) != 0) {
        const int y1 = TwoDigits(d + 6), y2 = TwoDigits(d + 8);
        if (d[2] != '-' || d[5] != '-' || y1 < 0 || y2 < 0) return Damaged(RecordLineFault::Date);
        // The order is month-day-year: bytes 0..1 month, 3..4 day, 6..9 year.
        const std::int64_t day = DayOf(y1 * 100 + y2, TwoDigits(d), TwoDigits(d + 3));
        if (day < 0) return Damaged(RecordLineFault::Date);
        std::memcpy(lastDate_, d, sizeof lastDate_);
        lastDay_ = day;
    }
    // HH:MM:SS
    if (fieldLength(1) != 8) return Damaged(RecordLineFault::Time);
    const RecordTime seconds = SecondsOfDay(fields[1]);
    if (seconds < 0) return Damaged(RecordLineFault::Time);

    std::array<std::uint16_t, kRecordSignalCount> v;
    for (int s = 0; s < kRecordSignalCount; ++s) {
        std::int32_t x = 0;
        // fields[s + 3] − 1 is the tab after field s + 2; for Temp, the last signal, it is end.
        if (!PlainNumber(fields[s + 2], fields[s + 3] - 1, x))
            return Damaged(RecordLineFault::Number);
        // DeltaC is the one signed column. For example, −5 is stored as 65531, and value() turns
        // it back.
        const bool inRange = s == kDeltaC ? x >= -32768 && x <= 32767 : x >= 0 && x <= 65535;
        if (!inRange) return Damaged(RecordLineFault::Range);
        v[s] = static_cast<std::uint16_t>(x);
    }

    const std::size_t index = times_.size();
    const RecordTime t = (lastDay_ - 1000000000) * kSecondsPerDay + seconds;
    if (index > 0 && t < times_.back()) ascending_ = false;
    times_.push_back(t);
    for (int s = 0; s < kRecordSignalCount; ++s) values_[s].push_back(v[s]);
    const std::size_t skipped = linesSeen_ - 1 - index;
    // An entry is added only when the skipped count changes, so the list stays short and its
    // `first` values ascend.
    if (skipped != (lineOffsets_.empty() ? 0 : lineOffsets_.back().skipped))
        lineOffsets_.push_back({index, skipped});
}

std::size_t RecordHistory::lineNumber(std::size_t i) const {
    const auto after = std::upper_bound(lineOffsets_.begin(), lineOffsets_.end(), i,
                                        [](std::size_t x, const LineOffset& o) { return x < o.first; });
    return i + 1 + (after == lineOffsets_.begin() ? 0 : std::prev(after)->skipped);
}

int RecordHistory::value(RecordSignal s, std::size_t i) const {
    const std::uint16_t v = values_[static_cast<int>(s)][i];
    return s == RecordSignal::DeltaC ? static_cast<int>(static_cast<std::int16_t>(v)) : v;
}

// --- Pyramid -----------------------------------------------------------------------------------

std::uint16_t RecordHistory::Key(int s, std::size_t i) const {
    // Flipping the top bit maps DeltaC's −32768..32767 onto 0..65535 in order (−1 becomes 0x7FFF,
    // 0 becomes 0x8000), so one unsigned min/max serves every signal.
    return s == kDeltaC ? static_cast<std::uint16_t>(values_[s][i] ^ 0x8000u) : values_[s][i];
}

void RecordHistory::ExtendPyramids() {
    const std::size_t n = times_.size();
    for (int s = 0; s < kRecordSignalCount; ++s) {
        auto& levels = pyramids_[s].levels;
        if (levels.empty()) levels.emplace_back();
        // Leaves from the lines.
        for (std::size_t b = levels[0].size(); (b + 1) * kLeafLines <= n; ++b) {
            MinMax m{0xFFFF, 0};
            for (std::size_t i = b * kLeafLines; i < (b + 1) * kLeafLines; ++i) {
                const std::uint16_t k = Key(s, i);
                m.lo = std::min(m.lo, k);
                m.hi = std::max(m.hi, k);
            }
            levels[0].push_back(m);
        }
        // Each level from the one below.
        for (std::size_t k = 0; levels[k].size() >= 2; ++k) {
            if (levels.size() == k + 1) levels.emplace_back();
            const auto& below = levels[k];
            auto& level = levels[k + 1];
            for (std::size_t b = level.size(); 2 * b + 1 < below.size(); ++b)
                level.push_back({std::min(below[2 * b].lo, below[2 * b + 1].lo),
                                 std::max(below[2 * b].hi, below[2 * b + 1].hi)});
        }
    }
}

RecordHistory::MinMax RecordHistory::KeyRange(int s, std::size_t first, std::size_t last) const {
    MinMax m{0xFFFF, 0};
    const auto take = [&m](MinMax x) {
        m.lo = std::min(m.lo, x.lo);
        m.hi = std::max(m.hi, x.hi);
    };
    const auto line = [&](std::size_t i) { take({Key(s, i), Key(s, i)}); };
    const auto& levels = pyramids_[s].levels;
    const std::size_t leaves = levels.empty() ? 0 : levels[0].size();
    // Whole leaves inside [first, last); the lines around them one by one.
    std::size_t lo = (first + kLeafLines - 1) / kLeafLines;
    std::size_t hi = std::min(last / kLeafLines, leaves);
    if (lo >= hi) {
        for (std::size_t i = first; i < last; ++i) line(i);
        return m;
    }
    for (std::size_t i = first; i < lo * kLeafLines; ++i) line(i);
    for (std::size_t i = hi * kLeafLines; i < last; ++i) line(i);
    // Walks up the tree over [lo, hi): an odd lo is a left-edge node taken alone, and an odd hi
    // marks a right-edge node; then both halve for the level above.
    for (std::size_t k = 0; lo < hi; ++k, lo /= 2, hi /= 2) {
        if (lo & 1) take(levels[k][lo++]);
        if (hi & 1) take(levels[k][--hi]);
    }
    return m;
}

// --- Gaps and lookups --------------------------------------------------------------------------

const std::vector<std::size_t>& RecordHistory::gapStarts() const {
    // The result stays cached until Feed stores a line.
    if (gapsKnown_) return gapStarts_;
    // The median of the positive steps: small steps counted in a table, the rare large ones
    // kept.
    std::array<std::size_t, 1024> small{};
    std::vector<RecordTime> large;
    std::size_t positive = 0;
    for (std::size_t i = 1; i < times_.size(); ++i) {
        const RecordTime step = times_[i] - times_[i - 1];
        // Zero and backward steps do not count toward the median.
        if (step <= 0) continue;
        ++positive;
        if (step < static_cast<RecordTime>(small.size())) ++small[static_cast<std::size_t>(step)];
        else large.push_back(step);
    }
    RecordTime median = 0;
    if (positive > 0) {
        // For example, with positive steps 1, 1, 2, 5, rank 2 passes the two 1s (rank becomes 0)
        // and stops at step 2, the upper median.
        std::size_t rank = positive / 2;  // the upper median
        std::size_t step = 0;
        for (; step < small.size() && rank >= small[step]; ++step) rank -= small[step];
        if (step < small.size()) {
            median = static_cast<RecordTime>(step);
        } else {
            // Every small step has been passed, so rank now indexes the large steps alone.
            std::nth_element(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(rank), large.end());
            median = large[rank];
        }
    }
    // A gap starts at a step above kGapFactor times the median, with the threshold never below
    // kMinGapSeconds.
    const RecordTime threshold = std::max<RecordTime>(kMinGapSeconds, kGapFactor * median);
    gapStarts_.clear();
    for (std::size_t i = 1; i < times_.size(); ++i) {
        const RecordTime step = times_[i] - times_[i - 1];
        // A backward step always starts a new piece, so within a piece the times never descend, as
        // OutlinePiece's binary searches need.
        if (step < 0 || step > threshold) gapStarts_.push_back(i);
    }
    gapsKnown_ = true;
    return gapStarts_;
}

RecordHistory::Range RecordHistory::Lines(RecordTime from, RecordTime to) const {
    if (from > to) return {};
    // ascending_ stays true until a time goes backward, so binary search applies. Otherwise the
    // first and last lines inside the bounds are found by scanning, and lines between them may lie
    // outside.
    if (ascending_) {
        const auto a = std::lower_bound(times_.begin(), times_.end(), from);
        const auto b = std::upper_bound(a, times_.end(), to);
        return {static_cast<std::size_t>(a - times_.begin()),
                static_cast<std::size_t>(b - times_.begin())};
    }
    const auto inside = [&](RecordTime t) { return t >= from && t <= to; };
    const auto a = std::find_if(times_.begin(), times_.end(), inside);
    if (a == times_.end()) return {};
    const auto b = std::find_if(times_.rbegin(), times_.rend(), inside);
    // rend() − b is one past the last line inside the bounds.
    return {static_cast<std::size_t>(a - times_.begin()),
            static_cast<std::size_t>(times_.rend() - b)};
}

std::size_t RecordHistory::NextColourChange(std::size_t after) const {
    const auto& c = values_[static_cast<int>(RecordSignal::ColorNo)];
    for (std::size_t i = after + 1; i < c.size(); ++i)
        if (c[i] != c[i - 1]) return i;
    // Returns size() when the colour number never changes after `after`.
    return c.size();
}

RecordHistory::Stats RecordHistory::Statistics(RecordSignal s, Range r) const {
    Stats st;
    // r.last is clipped to size(), and an empty or inverted range returns a default Stats.
    const std::size_t last = std::min(r.last, size());
    if (r.first >= last) return st;
    // Integer sums are exact; the figures are formed from them once.
    std::int64_t sum = 0;
    UnsignedWide squares = 0;
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    for (std::size_t i = r.first; i < last; ++i) {
        const int v = value(s, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
        // Each square is formed in 64 bits and is non-negative also for DeltaC, so the unsigned
        // sum is exact.
        squares += static_cast<UnsignedWide>(static_cast<std::int64_t>(v) * v);
    }
    st.count = last - r.first;
    st.min = lo;
    st.max = hi;
    const auto n = static_cast<RecordHistory::Wide>(st.count);
    st.mean = static_cast<double>(sum) / static_cast<double>(st.count);
    // n² · variance = n · Σv² − (Σv)², exactly.
    const RecordHistory::Wide scaled = n * static_cast<RecordHistory::Wide>(squares) - static_cast<RecordHistory::Wide>(sum) * sum;
    // For example, values 1, 2, 3 give 3·14 − 36 = 6, and √6 / 3 ≈ 0.816, the population standard
    // deviation.
    st.stddev = std::sqrt(static_cast<double>(scaled)) / static_cast<double>(st.count);
    return st;
}

// --- Outline -----------------------------------------------------------------------------------

void RecordHistory::Outline(RecordSignal s, RecordTime from, RecordTime to, int columns,
                            std::vector<Point>& out) const {
    out.clear();
    if (columns <= 0 || from > to || empty()) return;
    const int sig = static_cast<int>(s);
    // Both bounds are inclusive: from 0 to 9 is a span of 10 seconds.
    const RecordHistory::Wide span = static_cast<RecordHistory::Wide>(to) - from + 1;
    // The outline is drawn piece by piece between gaps; within a piece the times ascend.
    const auto& gaps = gapStarts();
    std::size_t pieceStart = 0;
    const Range r = Lines(from, to);
    if (r.count() == 0) return;
    auto g = std::upper_bound(gaps.begin(), gaps.end(), r.first);
    if (g != gaps.begin()) pieceStart = *std::prev(g);
    while (pieceStart < r.last) {
        const std::size_t pieceEnd = g == gaps.end() ? size() : *g;
        const std::size_t before = out.size();
        // A break between what the pieces show.
        Point lastShown{};
        if (before > 0) lastShown = out.back();
        OutlinePiece(sig, std::max(pieceStart, r.first), std::min(pieceEnd, r.last), from, span,
                     columns, out);
        // The inserted point lies midway between the last point of the previous piece and the
        // first of this one, and its value is NaN.
        if (before > 0 && out.size() > before) {
            const Point next = out[before];
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(before),
                       {(lastShown.time + next.time) / 2, std::numeric_limits<double>::quiet_NaN()});
        }
        pieceStart = pieceEnd;
        if (g != gaps.end()) ++g;
    }
}

void RecordHistory::OutlinePiece(int s, std::size_t first, std::size_t last, RecordTime from,
                                 RecordHistory::Wide span, int columns, std::vector<Point>& out) const {
    // Only the lines of [first, last) inside the time bounds; the piece's times ascend.
    const RecordTime to = static_cast<RecordTime>(from + span - 1);
    std::size_t i = static_cast<std::size_t>(
        std::lower_bound(times_.begin() + static_cast<std::ptrdiff_t>(first),
                         times_.begin() + static_cast<std::ptrdiff_t>(last), from) -
        times_.begin());
    const std::size_t end = static_cast<std::size_t>(
        std::upper_bound(times_.begin() + static_cast<std::ptrdiff_t>(i),
                         times_.begin() + static_cast<std::ptrdiff_t>(last), to) -
        times_.begin());
    const auto shown = [&](std::size_t k) {
        return s == kDeltaC ? static_cast<double>(static_cast<std::int16_t>(values_[s][k]))
                            : static_cast<double>(values_[s][k]);
    };
    const auto fromKey = [&](std::uint16_t k) {
        return s == kDeltaC ? static_cast<double>(static_cast<std::int16_t>(k ^ 0x8000u))
                            : static_cast<double>(k);
    };
    while (i < end) {
        // Column c holds the times t with floor((t − from)·columns / span) = c; it ends
        // before from + ceil((c + 1)·span / columns).
        const RecordHistory::Wide c = (static_cast<RecordHistory::Wide>(times_[i]) - from) * columns / span;
        const RecordTime columnEnd =
            static_cast<RecordTime>(from + ((c + 1) * span + columns - 1) / columns);
        const std::size_t j = static_cast<std::size_t>(
            std::lower_bound(times_.begin() + static_cast<std::ptrdiff_t>(i),
                             times_.begin() + static_cast<std::ptrdiff_t>(end), columnEnd) -
            times_.begin());
        // Up to two lines in a column are shown as they are; more are reduced to their minimum and
        // maximum at one time, so a column adds at most two points.
        if (j - i <= 2) {
            for (std::size_t k = i; k < j; ++k) out.push_back({static_cast<double>(times_[k]), shown(k)});
        } else {
            const double centre = static_cast<double>(from) +
                                  (static_cast<double>(c) + 0.5) * static_cast<double>(span) / columns;
            // The column centre is clamped to the first and last times of the column's lines, so
            // the point never lies outside the data it stands for.
            const double at = std::clamp(centre, static_cast<double>(times_[i]),
                                         static_cast<double>(times_[j - 1]));
            const MinMax m = KeyRange(s, i, j);
            out.push_back({at, fromKey(m.lo)});
            out.push_back({at, fromKey(m.hi)});
        }
        i = j;
    }
}

// --- Files -------------------------------------------------------------------------------------

bool WriteRecordCsv(const RecordHistory& h, RecordHistory::Range r, const QString& path,
                    QString* error) {
    // r.last is clipped to h.size(); a range with no lines writes the heading only.
    const std::size_t last = std::min(r.last, h.size());
    return WriteFileAtomically(
        path,
        [&](QIODevice& file) {
            std::string buffer;
            buffer.reserve(1 << 20);
            buffer += "time";
            for (const auto name : kSignalNames) (buffer += ',') += name;
            buffer += "\r\n";
            // This holds the 19-byte time, nine values of at most 7 bytes each (",-32768") and CR
            // LF: 84 bytes.
            char row[160];
            for (std::size_t i = r.first; i < last; ++i) {
                const QByteArray time = FormatRecordTimeIso(h.time(i)).toLatin1();
                int n = static_cast<int>(time.size());
                std::memcpy(row, time.constData(), time.size());
                for (int s = 0; s < kRecordSignalCount; ++s)
                    n += std::snprintf(row + n, sizeof row - n, ",%d",
                                       h.value(static_cast<RecordSignal>(s), i));
                row[n++] = '\r';
                row[n++] = '\n';
                buffer.append(row, static_cast<std::size_t>(n));
                // The buffer is written before it could pass 1 MiB and after the last row, so the
                // final write below sends only a heading that had no rows.
                if (buffer.size() >= (1u << 20) - sizeof row || i + 1 == last) {
                    if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) !=
                        static_cast<qint64>(buffer.size()))
                        return false;
                    buffer.clear();
                }
            }
            return buffer.empty() ||
                   file.write(buffer.data(), static_cast<qint64>(buffer.size())) ==
                       static_cast<qint64>(buffer.size());
        },
        error);
}

bool LoadRecordFile(const QString& path, RecordHistory& h, QString* error,
                    const std::function<bool(qint64 done, qint64 total)>& progress, bool follow,
                    qint64* endOffset) {
    // Stores the reason when one is asked for and returns false, so each failure is a single
    // return.
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (error) error->clear();
    // Opened without waiting (a pipe would wait for a writer), then taken only when it is a
    // regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("not a regular file"));

    constexpr std::size_t kChunk = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    // This is the size at open. A file still growing can give done > total, which is why progress
    // gets max(total, done).
    const qint64 total = st.st_size;
    qint64 done = 0;
    bool reserved = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (n == 0) break;
        if (!reserved) {
            // The columns are sized once, from the length of the lines in the first chunk.
            reserved = true;
            const char* const b = buffer.get();
            // Lines are counted by LF, or by CR for a file with CR-only line ends.
            auto breaks = std::count(b, b + n, '\n');
            if (breaks == 0) breaks = std::count(b, b + n, '\r');
            const double perLine = static_cast<double>(n) / static_cast<double>(std::max<std::ptrdiff_t>(breaks, 1));
            // For example, a 10 MB file averaging 100 bytes per line reserves 10e6 / 100 · 1.02 +
            // 16 = 102016 lines.
            h.Reserve(h.size() + static_cast<std::size_t>(static_cast<double>(total) / perLine * 1.02) + 16);
        }
        h.Feed(buffer.get(), static_cast<std::size_t>(n));
        done += n;
        // A progress callback that returns false stops the load with false and an empty error, and
        // the lines fed so far stay in h.
        if (progress && !progress(done, std::max(total, done))) return false;
    }
    // When following, a last line without its end stays in partial_, so later Feed calls can
    // complete it.
    if (!follow) h.Finish();
    (void)h.gapStarts();  // found now, while loading, rather than at the first drawing
    // done is the byte offset reading reached, from which a later read can go on.
    if (endOffset) *endOffset = done;
    return true;
}

}  // namespace varnek
