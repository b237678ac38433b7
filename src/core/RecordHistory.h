// Reading record files back: every line the recorder (window or varnek-cli) writes, kept in
// columns, with what could not be read counted, gaps in time found, and a min/max pyramid that
// answers "what does this stretch of time look like in W pixel columns" without touching every
// line. Part of the link core (no widgets): the history window and `varnek-cli history` share it.
//
// Times are the recording PC's local wall-clock times as written in the file; they are kept as
// seconds on a plain calendar (no time zone, no daylight-saving shifts applied), so that what is
// shown and exported is exactly what the file says.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace varnek {

// The measured columns of a data line, in file order after date and time.
enum class RecordSignal : int { Red, Green, Blue, X, Y, Int, ColorNo, DeltaC, Temp };
inline constexpr int kRecordSignalCount = 9;

// Short names, as the CSV header and the command line use them:
// "R", "G", "B", "X", "Y", "INT", "C-No", "delta C", "TEMP".
std::string_view RecordSignalName(RecordSignal s);
// The command line's names for --signals: "r", "g", "b", "x", "y", "int", "cno", "deltac",
// "temp" (case-insensitive). Returns false for an unknown name.
bool ParseRecordSignal(std::string_view name, RecordSignal& out);

// Seconds since 0001-01-01T00:00:00 would do as well; we count from 1970-01-01T00:00:00 on the
// plain calendar (so that QDateTime::fromSecsSinceEpoch(t, Qt::UTC) shows the file's own time).
using RecordTime = std::int64_t;

// "2013-05-03T14:07:09" (ISO 8601, local time without zone designator).
QString FormatRecordTimeIso(RecordTime t);
// Parses "YYYY-MM-DD", "YYYY-MM-DDTHH:MM", "YYYY-MM-DDTHH:MM:SS" (a blank instead of the T is
// accepted as well). Returns false for anything else or an impossible date or time.
bool ParseRecordTimeIso(std::string_view text, RecordTime& out);

// Why a line was not taken (the first fault found in it).
enum class RecordLineFault {
    FieldCount,  // not 11 tab-separated fields
    Date,        // not MM-DD-YYYY, or no such day
    Time,        // not HH:MM:SS, or no such time
    Number,      // a value that is no plain decimal number
    Range,       // a value outside its 16-bit range (DeltaC signed, the others unsigned)
    Cut,         // the file ends inside a line (no line break after it)
};

// All lines of one record file, in file order.
class RecordHistory {
public:
    // --- Reading ---------------------------------------------------------------------------
    // Bytes are fed in any pieces (the loader reads the file in chunks and keeps the window
    // responsive between them; the follower feeds what was appended). A line counts once its
    // line break (LF, CR LF; a lone CR also ends a line) has arrived; the bytes after the last
    // line break wait for the next Feed.
    void Feed(const char* bytes, std::size_t count);
    // The end of the bytes for now: a waiting part line (no line break after it) is counted as
    // damaged ("Cut") and dropped. The follower does not call this while the file may grow.
    void Finish();
    // Forgets everything (a followed file was emptied or replaced).
    void Clear();
    // A hint for the number of lines to come, so that the columns grow once (from the file
    // size); never needed for correctness.
    void Reserve(std::size_t lines);

    // Title lines ("DATE\tTIME\t…") and empty lines are skipped without being counted. A line
    // longer than kMaxLineBytes can be no record line (they are under 100 bytes): it is damaged,
    // with the fault FieldCount, however its fields look.
    static constexpr std::size_t kMaxLineBytes = 1024;
    std::size_t size() const { return times_.size(); }
    bool empty() const { return times_.empty(); }
    RecordTime time(std::size_t i) const { return times_[i]; }
    // DeltaC comes back signed, the others as 0…65535.
    int value(RecordSignal s, std::size_t i) const;
    // 1-based line number in the file of line i (title, empty and damaged lines counted too).
    std::size_t lineNumber(std::size_t i) const;
    // Whether the times never go backwards (the lookups below then use binary search; when
    // a file's times do go back — the PC's clock set back — time(i) is still the file's, and
    // the index ranges of the lookups cover the lines in file order between the bounds).
    bool timesAscending() const { return ascending_; }

    // --- What could not be read ---------------------------------------------------------------
    std::size_t damagedLines() const { return damaged_; }
    // 1-based line number of the first damaged line, 0 when there is none; its fault.
    std::size_t firstDamagedLine() const { return firstDamaged_; }
    RecordLineFault firstDamagedFault() const { return firstFault_; }
    // The part line that waits for its line break (see Feed): its length in bytes, 0 when
    // there is none, and its 1-based line number in the file.
    std::size_t waitingBytes() const { return partialBytes_; }
    std::size_t waitingLine() const { return linesSeen_ + 1; }

    // --- Gaps ------------------------------------------------------------------------------------
    // A gap lies before line i (i ≥ 1) when time(i) − time(i−1) exceeds the gap threshold:
    // max(kMinGapSeconds, kGapFactor × the median of the positive steps), or when the time
    // goes backwards. Lines i with a gap before them, ascending.
    static constexpr RecordTime kMinGapSeconds = 10;
    static constexpr int kGapFactor = 5;
    const std::vector<std::size_t>& gapStarts() const;

    // --- Lookups -----------------------------------------------------------------------------
    // Index range [first, last) of the lines with from ≤ time ≤ to.
    struct Range {
        std::size_t first = 0;
        std::size_t last = 0;
        std::size_t count() const { return last - first; }
    };
    Range Lines(RecordTime from, RecordTime to) const;
    // The first line after `after` whose C-No differs from the line before it; size() if none.
    std::size_t NextColourChange(std::size_t after) const;

    struct Stats {
        std::size_t count = 0;
        int min = 0;
        int max = 0;
        double mean = 0;
        double stddev = 0;  // population standard deviation
    };
    Stats Statistics(RecordSignal s, Range r) const;

    // A drawable outline of one signal between two times in `columns` pixel columns: for each
    // column holding lines, its minimum and maximum (taken from the pyramid, not line by line),
    // placed at the column's time; where a column holds fewer lines than it has room for, the
    // lines themselves. A gap (see gapStarts) breaks the outline: a point with a NaN value lies
    // between the two sides. Times ascend within each stretch between gaps; a file whose times
    // go back gives its stretches in file order (each a gap apart, so a later one may start
    // earlier). Column c holds the times t with floor((t − from)·columns / (to − from + 1)) = c;
    // its minimum and maximum stand at its centre, kept within its lines' times; the lines of a
    // column with one or two of them stand at their own times. `out` is cleared and refilled
    // (no allocation once it has grown to size).
    struct Point {
        double time;  // seconds, as RecordTime
        double value;
    };
    void Outline(RecordSignal s, RecordTime from, RecordTime to, int columns,
                 std::vector<Point>& out) const;

private:
    // Exact products of times and column counts (GCC and clang both have it).
    __extension__ typedef __int128 Wide;
    // Min/max of one signal per block of lines: level k holds blocks of kLeafLines << k lines,
    // each level half as long as the one below; only whole blocks are kept. Values are kept
    // as order keys (DeltaC's bits with the sign bit flipped) so that one unsigned compare
    // serves every signal.
    static constexpr std::size_t kLeafLines = 32;
    struct MinMax {
        std::uint16_t lo;
        std::uint16_t hi;
    };
    struct Pyramid {
        std::vector<std::vector<MinMax>> levels;
    };

    void TakeLine(const char* begin, const char* end);
    void Damaged(RecordLineFault fault);
    void ExtendPyramids();
    MinMax KeyRange(int s, std::size_t first, std::size_t last) const;
    std::uint16_t Key(int s, std::size_t i) const;
    void OutlinePiece(int s, std::size_t first, std::size_t last, RecordTime from,
                      Wide span, int columns, std::vector<Point>& out) const;

    std::vector<RecordTime> times_;
    std::array<std::vector<std::uint16_t>, kRecordSignalCount> values_;  // DeltaC as its bits
    std::array<Pyramid, kRecordSignalCount> pyramids_;
    // Line numbers, kept only where they change against the index: from index `first` on,
    // line i is file line i + 1 + skipped (title, empty and damaged lines before it).
    struct LineOffset {
        std::size_t first;
        std::size_t skipped;
    };
    std::vector<LineOffset> lineOffsets_;
    std::size_t linesSeen_ = 0;  // line breaks (and the cut line) so far
    std::size_t damaged_ = 0;
    std::size_t firstDamaged_ = 0;
    RecordLineFault firstFault_ = RecordLineFault::FieldCount;
    bool ascending_ = true;

    // The part line waiting for its line break: its first bytes (up to one more than
    // kMaxLineBytes, enough to judge it) and its whole length.
    std::vector<char> partial_;
    std::size_t partialBytes_ = 0;
    bool lfMayFollow_ = false;  // the last piece ended in CR: an LF first in the next one is its
                                // second half
    // The last date field read and its day, for the next line (dates repeat line after line).
    char lastDate_[10] = {};
    std::int64_t lastDay_ = -1;

    mutable std::vector<std::size_t> gapStarts_;
    mutable bool gapsKnown_ = true;
};

// Writes lines [r.first, r.last) as CSV: UTF-8, comma-separated, CR LF line ends (RFC 4180),
// a header row "time,R,G,B,X,Y,INT,C-No,delta C,TEMP", then one row per line with the ISO 8601
// time stamp. Written to a temporary file and renamed into place. Returns false with `error`
// set (the system's words) when the file could not be written.
bool WriteRecordCsv(const RecordHistory& h, RecordHistory::Range r, const QString& path,
                    QString* error);

// Reads a whole record file into `h` in chunks, calling `progress(bytesRead, bytesTotal)`
// between chunks; when progress returns false, reading stops and the function returns false
// (cancelled, `error` empty). Returns false with `error` set when the file cannot be opened or
// is no regular file. On success `h` is finished (see RecordHistory::Finish) unless `follow`
// is set, and `*endOffset` (if given) holds the bytes consumed — the follower reads on from
// there.
bool LoadRecordFile(const QString& path, RecordHistory& h, QString* error,
                    const std::function<bool(qint64 done, qint64 total)>& progress = {},
                    bool follow = false, qint64* endOffset = nullptr);

}  // namespace varnek
