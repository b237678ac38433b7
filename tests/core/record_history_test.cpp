// Reading record files back: which lines are taken and which are damaged (and where), gaps,
// the min/max outline against a line-by-line count, statistics, the CSV export byte for byte
// and the ISO time stamps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <random>
#include <string>

#include "core/RecordHistory.h"
#include "tests/core/RecordOutlineReference.h"

namespace varnek {
namespace {

// The title line as the recorder writes it, trailing tab included; Read takes it as a title,
// neither a sample nor damage, so a title plus N good lines gives size N.
constexpr char kTitle[] = "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n";
// Eleven tab-separated fields without a line break; With numbers them 0 = date, 1 = time, 2 = Red,
// 3 = Green … 8 = colour, 9 = delta C (here -12), 10 = TEMP (here 35).
constexpr char kGood[] = "05-03-2013\t14:07:09\t1023\t2047\t511\t3120\t2890\t1534\t3\t-12\t35";

// Finish after Feed is what judges a last line that has no line break; without it a cut last line
// would not be counted as damaged.
RecordHistory Read(const std::string& bytes) {
    RecordHistory h;
    h.Feed(bytes.data(), bytes.size());
    h.Finish();
    return h;
}

// A text that does not parse fails the test here and yields time 0, so the checks that follow
// still run.
RecordTime Iso(const char* text) {
    RecordTime t = 0;
    EXPECT_TRUE(ParseRecordTimeIso(text, t)) << text;
    return t;
}

// `line` with field `index` (0 = date) replaced.
std::string With(int index, const std::string& field, const std::string& line = kGood) {
    std::string out;
    int i = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos, and substr with count npos - start takes the rest of the
        // line. An index past the last field leaves the line unchanged; With(9, "-") keeps eleven
        // fields and puts "-" where -12 stood.
        out += i == index ? field : line.substr(start, tab - start);
        if (tab == std::string::npos) break;
        out += '\t';
        start = tab + 1;
        ++i;
    }
    return out;
}

TEST(RecordHistoryLines, EachFaultCountedWithItsFirstLine) {
    using F = RecordLineFault;
    struct Case {
        const char* name;
        std::string bad;  // placed as line 3, after a title and one good line
        RecordLineFault fault;
    };
    const std::string g = kGood;
    // The line that holds both a bad number and an out-of-range value is recorded as a Number
    // fault. An 1100-digit Red field counts as FieldCount, not Range.
    const Case cases[] = {
        {"ten fields", g.substr(0, g.rfind('\t')), F::FieldCount},
        {"twelve fields (trailing tab)", g + "\t", F::FieldCount},
        {"foreign text", "hello", F::FieldCount},
        {"longer than any record line", With(2, std::string(1100, '0')), F::FieldCount},
        {"month 13", With(0, "13-03-2013"), F::Date},
        {"29 February, no leap year", With(0, "02-29-2013"), F::Date},
        {"29 February 1900", With(0, "02-29-1900"), F::Date},
        {"31 April", With(0, "04-31-2013"), F::Date},
        {"one-digit month", With(0, "5-03-2013"), F::Date},
        {"ISO date", With(0, "2013-05-03"), F::Date},
        {"hour 24", With(1, "24:00:00"), F::Time},
        {"minute 60", With(1, "12:60:00"), F::Time},
        {"second 60", With(1, "12:00:60"), F::Time},
        {"dots", With(1, "12.00.00"), F::Time},
        {"plus sign", With(2, "+5"), F::Number},
        {"blank before", With(2, " 5"), F::Number},
        {"empty value", With(3, ""), F::Number},
        {"minus alone", With(9, "-"), F::Number},
        {"decimal point", With(10, "3.5"), F::Number},
        {"number fault before a range fault", With(2, "x", With(3, "70000")), F::Number},
        {"Red 65536", With(2, "65536"), F::Range},
        {"Red negative", With(2, "-1"), F::Range},
        {"delta C -32769", With(9, "-32769"), F::Range},
        {"delta C 32768", With(9, "32768"), F::Range},
        {"huge", With(8, "99999999999999999999"), F::Range},
    };
    for (const Case& c : cases) {
        const RecordHistory h =
            Read(std::string(kTitle) + g + "\r\n" + c.bad + "\r\n" + With(3, "7") + "\r\n");
        EXPECT_EQ(h.size(), 2u) << c.name;
        EXPECT_EQ(h.damagedLines(), 1u) << c.name;
        EXPECT_EQ(h.firstDamagedLine(), 3u) << c.name;
        EXPECT_EQ(h.firstDamagedFault(), c.fault) << c.name;
        // Stops the case if the size is wrong, so lineNumber(1) and value(..., 1) below never
        // index past the samples.
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h.lineNumber(1), 4u) << c.name;
        EXPECT_EQ(h.value(RecordSignal::Green, 1), 7) << c.name;
    }
}

TEST(RecordHistoryLines, AcceptedFormsAndLineBreaks) {
    // Leading zeros, the limits of each range, a leap day, CR LF, LF, lone CR, empty lines and
    // a second title in the middle; a cut last line.
    const std::string bytes = std::string("\r\n") + kTitle +
                              "02-29-2012\t00:00:00\t0\t65535\t007\t0\t0\t0\t0\t-32768\t0\n" +
                              "12-31-2099\t23:59:59\t1\t2\t3\t4\t5\t6\t7\t32767\t9\r" + "\n\n" +
                              kTitle + kGood + "\r\n" + "05-03-2013\t14:07";
    const RecordHistory h = Read(bytes);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h.time(0), Iso("2012-02-29T00:00:00"));
    EXPECT_EQ(h.time(1), Iso("2099-12-31T23:59:59"));
    EXPECT_EQ(h.value(RecordSignal::Blue, 0), 7);
    EXPECT_EQ(h.value(RecordSignal::Green, 0), 65535);
    EXPECT_EQ(h.value(RecordSignal::DeltaC, 0), -32768);
    EXPECT_EQ(h.value(RecordSignal::DeltaC, 1), 32767);
    EXPECT_EQ(h.value(RecordSignal::DeltaC, 2), -12);
    EXPECT_EQ(h.value(RecordSignal::Temp, 2), 35);
    EXPECT_EQ(h.lineNumber(0), 3u);
    EXPECT_EQ(h.lineNumber(1), 4u);
    EXPECT_EQ(h.lineNumber(2), 7u);  // after the empty line and the second title
    // 2099 followed by 2013 is a step back, so times are not ascending although all three lines
    // are valid.
    EXPECT_FALSE(h.timesAscending());
    EXPECT_EQ(h.damagedLines(), 1u);
    EXPECT_EQ(h.firstDamagedLine(), 8u);
    EXPECT_EQ(h.firstDamagedFault(), RecordLineFault::Cut);
}

// A record file of `lines` lines, one a second with a few longer steps, backward steps,
// damaged lines, titles and every kind of line break.
std::string RandomFile(std::mt19937& rng, int lines, bool gaps) {
    std::string out;
    // Starting an hour before midnight on 28 February 2024 makes the runs cross a day end, a leap
    // day and a month end.
    RecordTime t = Iso("2024-02-28T23:00:00");
    int colour = 1;
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < lines; ++i) {
        const int p = percent(rng);
        // With gaps, p == 0 (1 in 100) jumps an hour and p == 1 steps two minutes back. Otherwise
        // every third p steps 2 s and the rest 1 s, so without gaps times only rise.
        t += gaps && p == 0 ? 3600 : gaps && p == 1 ? -120 : (p % 3 == 0 ? 2 : 1);
        if (p == 2) colour = int(rng() % 7);
        const QString iso = FormatRecordTimeIso(t);  // "YYYY-MM-DDTHH:MM:SS"
        const std::string s = iso.toStdString();
        char line[200];
        // The ISO text is rearranged into MM-DD-YYYY and HH:MM:SS. Green (1000 + i % 50) and TEMP
        // (30 + i / 1000) follow i; the other fields are random, delta C spanning -32768 to 32767.
        std::snprintf(line, sizeof line, "%s-%s-%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d",
                      s.substr(5, 2).c_str(), s.substr(8, 2).c_str(), s.substr(0, 4).c_str(),
                      s.substr(11).c_str(), int(rng() % 65536), 1000 + i % 50,
                      int(rng() % 100), 3000, int(rng() % 5), int(rng() % 65536), colour,
                      int(rng() % 65536) - 32768, 30 + i / 1000);
        out += line;
        // p == 3 adds a twelfth field and p == 4 glues a title before the line break, both
        // damaged. p == 5 and 6 pick CR or LF ends, p == 7 adds a title on its own line and p == 8
        // an empty line; none of those three is damage.
        if (p == 3) out += "\tx";   // damaged
        if (p == 4) out += kTitle;  // a title glued on: damaged
        out += (p == 5 ? "\r" : p == 6 ? "\n" : "\r\n");
        if (p == 7) out += kTitle;
        if (p == 8) out += "\r\n";
    }
    return out;
}

void ExpectSame(const RecordHistory& a, const RecordHistory& b) {
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.damagedLines(), b.damagedLines());
    EXPECT_EQ(a.firstDamagedLine(), b.firstDamagedLine());
    EXPECT_EQ(a.firstDamagedFault(), b.firstDamagedFault());
    EXPECT_EQ(a.gapStarts(), b.gapStarts());
    EXPECT_EQ(a.timesAscending(), b.timesAscending());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a.time(i), b.time(i)) << i;
        ASSERT_EQ(a.lineNumber(i), b.lineNumber(i)) << i;
        for (int s = 0; s < kRecordSignalCount; ++s)
            ASSERT_EQ(a.value(RecordSignal(s), i), b.value(RecordSignal(s), i)) << i;
    }
}

TEST(RecordHistoryFeed, PiecesGiveWhatTheWholeFileGives) {
    std::mt19937 rng(7);
    const std::string file = RandomFile(rng, 3000, true);
    const RecordHistory whole = Read(file);
    // The seed must yield damaged lines; otherwise the damage bookkeeping would only be compared
    // at zero.
    EXPECT_GT(whole.damagedLines(), 0u);
    for (int round = 0; round < 20; ++round) {
        RecordHistory pieces;
        std::size_t at = 0;
        while (at < file.size()) {
            // In the first ten rounds pieces hold 0 to 3 bytes, so a CR and its LF often arrive in
            // different Feed calls and must still count as one line end. Zero-byte pieces are fed
            // too. Later rounds use pieces of up to 299 bytes.
            const std::size_t n = std::min<std::size_t>(file.size() - at, rng() % (round < 10 ? 4 : 300));
            pieces.Feed(file.data() + at, n);
            at += n;
            // What has arrived so far is readable meanwhile, as the follower reads it.
            if (rng() % 50 == 0) (void)pieces.gapStarts();
        }
        pieces.Finish();
        ExpectSame(whole, pieces);
    }
}

void ExpectSamePoints(const std::vector<RecordHistory::Point>& a,
                      const std::vector<RecordHistory::Point>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].time, b[i].time) << what << " point " << i;
        // NaN marks a break in the outline and is unequal even to itself, so a NaN in the
        // reference is matched with isnan.
        if (std::isnan(b[i].value)) {
            ASSERT_TRUE(std::isnan(a[i].value)) << what << " point " << i;
        } else {
            ASSERT_EQ(a[i].value, b[i].value) << what << " point " << i;
        }
    }
}

TEST(RecordHistoryOutline, EqualsLineByLineMinMax) {
    std::mt19937 rng(11);
    for (const bool gaps : {false, true}) {
        const RecordHistory h = Read(RandomFile(rng, 20000, gaps));
        const RecordTime first = h.time(0), last = h.time(h.size() - 1);
        // out is reused across calls, so Outline must replace its contents; a leftover point would
        // change the size that ExpectSamePoints checks.
        std::vector<RecordHistory::Point> out;
        // Column counts run up to 50000, more than the 20000 lines. Each signal is outlined over
        // the whole span and over a window that starts up to 4999 s after the first line and is up
        // to 19999 s long.
        for (const int columns : {1, 3, 100, 1920, 50000}) {
            for (int s = 0; s < kRecordSignalCount; ++s) {
                const RecordTime a = first + RecordTime(rng() % 5000);
                const RecordTime b = a + RecordTime(rng() % 20000);
                for (const auto& [from, to] : {std::pair{first, last}, std::pair{a, b}}) {
                    h.Outline(RecordSignal(s), from, to, columns, out);
                    ExpectSamePoints(out, ReferenceOutline(h, RecordSignal(s), from, to, columns),
                                     "columns " + std::to_string(columns) + " signal " +
                                         std::to_string(s) + (gaps ? " with gaps" : ""));
                }
            }
        }
    }
}

TEST(RecordHistoryOutline, GapBreaksTheOutlineExactlyThere) {
    // Lines every 2 s, one stop of an hour after the 50th line.
    std::string file;
    RecordTime t = Iso("2013-05-03T14:00:00");
    for (int i = 0; i < 100; ++i) {
        t += i == 50 ? 3600 : 2;
        const std::string iso = FormatRecordTimeIso(t).toStdString();
        file += "05-03-2013\t" + iso.substr(11) + "\t" + std::to_string(i) + "\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    }
    const RecordHistory h = Read(file);
    ASSERT_EQ(h.gapStarts(), std::vector<std::size_t>{50});
    for (const int columns : {10, 2000}) {
        std::vector<RecordHistory::Point> out;
        h.Outline(RecordSignal::Red, h.time(0), h.time(99), columns, out);
        std::size_t nans = 0;
        // Exactly one NaN must appear, with a real point on each side of it. The point before lies
        // at or before sample 49 and has a value of at most 49; the point after lies at or after
        // sample 50 with a value of at least 50.
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (!std::isnan(out[i].value)) continue;
            ++nans;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, out.size());
            EXPECT_LE(out[i - 1].time, double(h.time(49)));
            EXPECT_GE(out[i + 1].time, double(h.time(50)));
            EXPECT_LE(out[i - 1].value, 49);
            EXPECT_GE(out[i + 1].value, 50);
        }
        EXPECT_EQ(nans, 1u) << columns;
    }
    // A clock set back is a gap too.
    const RecordHistory back = Read(With(1, "14:07:09") + "\n" + With(1, "14:07:10") + "\n" +
                                    With(1, "14:00:00") + "\n");
    EXPECT_EQ(back.gapStarts(), std::vector<std::size_t>{2});
    EXPECT_FALSE(back.timesAscending());
}

TEST(RecordHistoryStatistics, CountMinMaxMeanPopulationDeviation) {
    const RecordHistory h =
        Read(With(2, "1") + "\n" + With(2, "2") + "\n" + With(2, "3") + "\n" + With(2, "4") + "\n");
    // Ranges are half-open sample indices. Red 1, 2, 3, 4 gives mean 2.5 and the population
    // variance (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25.
    const RecordHistory::Stats red = h.Statistics(RecordSignal::Red, {0, 4});
    EXPECT_EQ(red.count, 4u);
    EXPECT_EQ(red.min, 1);
    EXPECT_EQ(red.max, 4);
    EXPECT_DOUBLE_EQ(red.mean, 2.5);
    EXPECT_DOUBLE_EQ(red.stddev, std::sqrt(1.25));
    // {1, 3} covers samples 1 and 2, both -12 from kGood, so the deviation is exactly 0. {2, 2} is
    // empty and counts 0.
    const RecordHistory::Stats delta = h.Statistics(RecordSignal::DeltaC, {1, 3});
    EXPECT_EQ(delta.count, 2u);
    EXPECT_EQ(delta.min, -12);
    EXPECT_EQ(delta.max, -12);
    EXPECT_DOUBLE_EQ(delta.mean, -12);
    EXPECT_EQ(delta.stddev, 0);
    EXPECT_EQ(h.Statistics(RecordSignal::Red, {2, 2}).count, 0u);
}

TEST(RecordHistoryCsv, BytesExactly) {
    QTemporaryDir dir;
    const RecordHistory h = Read(std::string(kTitle) + kGood + "\r\n" +
                                 "12-31-1999\t23:59:59\t0\t65535\t1\t2\t3\t4\t5\t-32768\t6\r\n");
    const QString path = dir.filePath("out.csv");
    QString error;
    ASSERT_TRUE(WriteRecordCsv(h, {0, 2}, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The title line is not exported. Times become ISO text, and the fields are separated by
    // commas with CR LF line ends, the header included.
    EXPECT_EQ(f.readAll().toStdString(),
              "time,R,G,B,X,Y,INT,C-No,delta C,TEMP\r\n"
              "2013-05-03T14:07:09,1023,2047,511,3120,2890,1534,3,-12,35\r\n"
              "1999-12-31T23:59:59,0,65535,1,2,3,4,5,-32768,6\r\n");
    EXPECT_FALSE(WriteRecordCsv(h, {0, 2}, dir.filePath("no/such/dir/out.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RecordHistoryTime, IsoParseAndFormat) {
    struct Case {
        const char* text;
        bool ok;
        const char* shown;  // FormatRecordTimeIso of the parsed time
    };
    const Case cases[] = {
        {"1970-01-01", true, "1970-01-01T00:00:00"},
        {"2013-05-03T14:07:09", true, "2013-05-03T14:07:09"},
        {"2013-05-03 14:07:09", true, "2013-05-03T14:07:09"},
        {"2013-05-03T14:07", true, "2013-05-03T14:07:00"},
        {"2024-02-29T23:59:59", true, "2024-02-29T23:59:59"},
        {"1969-12-31T23:59:59", true, "1969-12-31T23:59:59"},
        {"0001-01-01", true, "0001-01-01T00:00:00"},
        {"2023-02-29", false, ""},
        {"2013-13-01", false, ""},
        {"2013-05-03T24:00", false, ""},
        {"2013-05-03T14:07:60", false, ""},
        {"2013-05-03T14", false, ""},
        {"2013-5-3", false, ""},
        {"2013-05-03X14:07", false, ""},
        {"2013-05-03T14:07:09Z", false, ""},
        {"", false, ""},
    };
    // A blank in place of T is accepted and missing seconds count as 0. An hour alone, a one-digit
    // month, another separator or a trailing Z is refused. Times before 1970 format back
    // unchanged.
    for (const Case& c : cases) {
        RecordTime t = 0;
        EXPECT_EQ(ParseRecordTimeIso(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(FormatRecordTimeIso(t).toStdString(), c.shown) << c.text;
        }
    }
    // Time 0 is midnight on 1970-01-01, so one day is 86400. 2000 is a leap year, so 28 February
    // to 1 March spans two days.
    EXPECT_EQ(Iso("1970-01-02"), 86400);
    EXPECT_EQ(Iso("2000-03-01") - Iso("2000-02-28"), 2 * 86400);
}

TEST(RecordHistoryLoad, ChunksRegularFilesOnlyAndCancel) {
    QTemporaryDir dir;
    std::mt19937 rng(3);
    // 40000 lines give over 1 MB, enough for at least two progress calls. The appended part line
    // has no line break.
    const std::string bytes = RandomFile(rng, 40000, true) + "05-03-2013\t14:0";  // over 1 MB
    const QString path = dir.filePath("r.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    RecordHistory loaded;
    QString error;
    int calls = 0;
    ASSERT_TRUE(LoadRecordFile(path, loaded, &error, [&](qint64 done, qint64 total) {
        ++calls;
        EXPECT_EQ(total, qint64(bytes.size()));
        EXPECT_LE(done, total);
        return true;
    }));
    EXPECT_GE(calls, 2);
    ExpectSame(loaded, Read(bytes));

    // Following: the part line waits, and the offset says where to read on.
    RecordHistory followed;
    qint64 offset = 0;
    // In following mode the part line is held back rather than counted as Cut, hence one damaged
    // line fewer. The offset still reaches the end of the file.
    ASSERT_TRUE(LoadRecordFile(path, followed, &error, {}, true, &offset));
    EXPECT_EQ(offset, qint64(bytes.size()));
    EXPECT_EQ(followed.damagedLines() + 1, loaded.damagedLines());

    RecordHistory cancelled;
    // A callback that returns false cancels the load: it fails but leaves error empty, unlike the
    // failures below.
    EXPECT_FALSE(LoadRecordFile(path, cancelled, &error, [](qint64, qint64) { return false; }));
    EXPECT_TRUE(error.isEmpty());

    // A missing file and a FIFO fail with an error text, and a directory is refused as well.
    EXPECT_FALSE(LoadRecordFile(dir.filePath("missing.txt"), cancelled, &error));
    EXPECT_FALSE(error.isEmpty());
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(LoadRecordFile(fifo, cancelled, &error));  // returns at once, no writer needed
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(LoadRecordFile(dir.path(), cancelled, &error));
}

}  // namespace
}  // namespace varnek
