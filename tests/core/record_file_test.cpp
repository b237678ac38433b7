// The record file byte for byte, and lines that are in the file
// whole or not at all when the file cannot take them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "core/RecordFile.h"

namespace varnek {
namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

QByteArray Line(const LiveData& live, const std::tm& when) {
    RecordLineBuffer buffer;
    const int n = FormatRecordLine(live, when, buffer);
    return QByteArray(buffer.data(), n);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RecordFileBytes, TitleAndDataLines) {
    struct Case {
        const char* name;
        QByteArray written;
        QByteArray expected;
    };
    const Case cases[] = {
        {"title line, trailing tab", QByteArray(kRecordTitleLine.data(), kRecordTitleLine.size()),
         "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n"},
        {"a frame",
         Line({.Red = 1023,
               .Green = 2047,
               .Blue = 511,
               .X = 3120,
               .Y = 2890,
               .Int = 1534,
               .ColorNo = 3,
               .Temp = 35,
               .DeltaC = -12},
              At(2013, 5, 3, 14, 7, 9)),
         "05-03-2013\t14:07:09\t1023\t2047\t511\t3120\t2890\t1534\t3\t-12\t35\r\n"},
        {"delta C -1, no colour",
         Line({.Red = 7, .ColorNo = 255, .Temp = 40, .DeltaC = -1}, At(1999, 12, 31, 23, 59, 59)),
         "12-31-1999\t23:59:59\t7\t0\t0\t0\t0\t0\t255\t-1\t40\r\n"},
        {"extremes, no padding",
         Line({.Red = 65535,
               .Green = 0,
               .Blue = 10,
               .X = 65535,
               .Y = 9,
               .Int = 100,
               .ColorNo = 0,
               .Temp = 65535,
               .DeltaC = -32768},
              At(2100, 1, 1, 0, 0, 0)),
         "01-01-2100\t00:00:00\t65535\t0\t10\t65535\t9\t100\t0\t-32768\t65535\r\n"},
        {"largest delta C", Line({.DeltaC = 32767}, At(2024, 2, 29, 9, 5, 0)),
         "02-29-2024\t09:05:00\t0\t0\t0\t0\t0\t0\t0\t32767\t0\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

// A file that cannot be opened or written gets nothing: no part of a line, no error.
TEST(RecordFileWriter, FilesThatCannotTakeALineGetNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a directory")));
    const QString cases[] = {
        dir.filePath(QStringLiteral("vanished/RecordFile.dat")),
        dir.filePath(QStringLiteral("a directory")),
        QStringLiteral("/dev/full"),  // every write fails as on a full disk
        QString(),
    };
    RecordFileWriter writer;
    const QByteArray line = "01-01-2000\t00:00:00\t1\t2\t3\t4\t5\t6\t7\t-1\t9\r\n";
    for (const QString& path : cases)
        EXPECT_FALSE(writer.Append(path, line.constData(), line.size())) << path.toStdString();
    EXPECT_FALSE(QFile::exists(cases[0]));
}

// Whatever the file holds stays, byte for byte; when it does not end in a line break, the line
// break is completed and the new line starts on a line of its own.
TEST(RecordFileWriter, AppendingKeepsEveryByteTheFileHolds) {
    const QByteArray line = "01-01-2000\t00:00:00\t1\t2\t3\t4\t5\t6\t7\t-1\t9\r\n";
    const QByteArray longLines = QByteArray(300, 'x') + "\r\n" + QByteArray(200, 'y') + "\r\n";
    struct Case {
        const char* name;
        QByteArray held;
        QByteArray between;  // what comes between the old bytes and the new line
    } const cases[] = {
        {"empty", "", ""},
        {"no line break at all", "notes on this series", "\r\n"},
        {"last line without CR LF", longLines + "a last line of 90 bytes" + QByteArray(67, '.'),
         "\r\n"},
        {"last line ends in LF only", "first\r\nsecond\n", ""},
        {"CR line ends", "first\rsecond\r", "\n"},
        {"whole lines", longLines, ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.held);
        }
        RecordFileWriter writer;  // a program that meets the file for the first time
        ASSERT_TRUE(writer.Append(path, line.constData(), line.size())) << c.name;
        ASSERT_TRUE(writer.Append(path, line.constData(), line.size())) << c.name;
        EXPECT_EQ(Read(path), c.held + c.between + line + line) << c.name;
    }
}

// When the file can take only part of a line (a full disk, the file size limit), the part is
// taken out again: the lines already written stay as they are, and the next line that fits is
// written whole.
TEST(RecordFileWriter, LineThatDoesNotFitLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RecordFile.dat"));
    RecordFileWriter writer;
    const QByteArray first = "first line\r\n";
    const QByteArray second = "a second line that is longer than what still fits\r\n";
    ASSERT_TRUE(writer.Append(path, first.constData(), first.size()));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(first.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = writer.Append(path, second.constData(), second.size());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Read(path), first);
    ASSERT_TRUE(writer.Append(path, second.constData(), second.size()));
    EXPECT_EQ(Read(path), first + second);
}

}  // namespace
}  // namespace varnek
