// Crash-safe saves: a helper process saves one kind of file over and over with the program's
// writers (two contents in turn) and is killed with SIGKILL at a random moment, 200 times per
// kind. After every kill the program's own reader must find the content saved last or the one
// being saved, never a mix of the two, a cut file or nothing. The record file, appended line by
// line, must keep every byte it held and every line whose append had returned, lose at most
// the line being written (a half line from the kill at most, which the next append closes with
// a line break) and hold every new line whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SaveContents.h"
#include "link/ConfigFiles.h"
#include "link/TextFiles.h"
#include "recorder/RecordFile.h"
#include "shell/AccessPassword.h"
#include "tableattr/TableAttributeFile.h"

extern char** environ;

namespace varnek::stress {
namespace {

constexpr int kKills = 200;

// The helper program for one kind of file and path: it forks a saving process on request
// (see crash_save_helper.cpp), which this test kills.
class SavingHelper {
public:
    SavingHelper(const KindInfo& kind, const QString& path) {
        int commands[2], control[2], reports[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0 ||
            ::pipe2(reports, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, control[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, reports[1], 3);
        const QByteArray file = path.toLocal8Bit();
        const char* argv[] = {CRASH_SAVE_HELPER, kind.name, file.constData(), nullptr};
        if (posix_spawn(&pid_, CRASH_SAVE_HELPER, &actions, nullptr, const_cast<char* const*>(argv),
                        environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(commands[0]);
        ::close(control[1]);
        ::close(reports[1]);
        commands_ = commands[1];
        control_ = control[0];
        reports_ = reports[0];
    }
    ~SavingHelper() {
        ::close(commands_);  // the helper ends at the end of its input
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        ::close(control_);
        ::close(reports_);
    }

    // Starts a saving process with `first`, kills it `delay` after it started (or, with
    // `afterFirst`, after its first save or append has returned), and returns what it reported:
    // one byte per completed save or append.
    QByteArray RunAndKill(const QByteArray& first, std::chrono::microseconds delay,
                          bool afterFirst = false) {
        QByteArray reports;
        const QByteArray command = first + '\n';
        if (pid_ <= 0 || ::write(commands_, command.constData(), command.size()) != command.size())
            return reports;
        const pid_t saver = static_cast<pid_t>(ReadLine().toLong());
        if (saver <= 0) return reports;
        const auto started = std::chrono::steady_clock::now();
        pollfd p{reports_, POLLIN, 0};
        if (afterFirst && ::poll(&p, 1, 20000) == 1)
            firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
        std::this_thread::sleep_for(delay);
        ::kill(saver, SIGKILL);
        if (ReadLine() != "end") return reports;  // the helper has seen it die
        char buf[4096];
        for (;;) {
            pollfd q{reports_, POLLIN, 0};
            if (::poll(&q, 1, 0) != 1) break;
            const ssize_t n = ::read(reports_, buf, sizeof buf);
            if (n <= 0) break;
            reports.append(buf, n);
        }
        return reports;
    }

    // How long the last run with `afterFirst` took to its first save: starting a process
    // costs more than a save.
    std::chrono::microseconds firstSave{0};

private:
    QByteArray ReadLine() {
        QByteArray line;
        for (char c; ::read(control_, &c, 1) == 1 && c != '\n';) line += c;
        return line;
    }

    pid_t pid_ = 0;
    int commands_ = -1;
    int control_ = -1;
    int reports_ = -1;
};

// Which of the two contents the file holds, read with the program's own reader: 'A', 'B', or
// '?' when it is neither.
char WholeFileContent(Kind kind, const QString& path) {
    const auto which = [](bool isA, bool isB) { return isA ? 'A' : isB ? 'B' : '?'; };
    switch (kind) {
        case Kind::ComSettings: {
            const auto v = ReadComSettings(
                path, ComSettingsValues{9, 9, 9, QStringLiteral("x"), QStringLiteral("x")});
            if (!v) return '?';
            const auto same = [&v](const ComSettingsValues& w) {
                return v->InterfaceType == w.InterfaceType && v->ComPort == w.ComPort &&
                       v->BaudIndex == w.BaudIndex && v->ServerName == w.ServerName &&
                       v->PortText == w.PortText;
            };
            return which(same(ComSettingsContent(false)), same(ComSettingsContent(true)));
        }
        case Kind::ServerHistory: {
            const QStringList names = ReadServerHistory(path);
            return which(names == ServerHistoryContent(false), names == ServerHistoryContent(true));
        }
        case Kind::Parameter: {
            const ParameterFileResult r = ReadParameterFile(path);
            const auto same = [&r](const ParameterImage& image) {
                return r.ok && std::equal(r.words.begin(), r.words.end(), image.begin());
            };
            return which(same(ParameterContent(false)), same(ParameterContent(true)));
        }
        case Kind::TableAttributes:
        case Kind::StartupFile: {
            const std::optional<TableAttributes> a = ReadTableAttributes(path);
            const auto same = [&a](const TableAttributes& b) {
                return a && a->colours == b.colours && a->texts == b.texts;
            };
            return which(same(TableAttributesContent(false)), same(TableAttributesContent(true)));
        }
        case Kind::AccessPassword: {
            AccessPassword password;
            password.Load(path);
            if (password.state() != AccessPassword::State::Stored) return '?';
            return which(password.Matches(Password(false)), password.Matches(Password(true)));
        }
        case Kind::Record:
            break;
    }
    return '?';
}

// The files live in memory when it can be had: a kill ends the process the same way there,
// and the saves do not wait for the disk, so that 200 kills per kind take seconds.
QString ScratchBase() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) +
           QStringLiteral("/varnek-crash-XXXXXX");
}

class KillsAtRandomMoments {
protected:
    // The kill comes at a random moment from the start of the saving process to about two
    // saves (or appends) after its first; how long these take is measured first.
    void MeasureSaveTime(SavingHelper& helper, const QByteArray& first) {
        constexpr std::chrono::microseconds kWindow{100000};
        const auto n = std::max<qsizetype>(1, helper.RunAndKill(first, kWindow, true).size());
        const long longest = helper.firstSave.count() + 2 * kWindow.count() / n;
        delayUs = std::uniform_int_distribution<long>(0, std::clamp(longest, 100L, 50000L));
    }
    std::chrono::microseconds NextDelay() { return std::chrono::microseconds(delayUs(random)); }

    QTemporaryDir dir{ScratchBase()};
    std::mt19937 random{20240611u};
    std::uniform_int_distribution<long> delayUs{0, 1000};
};

class WholeFileSaves : public ::testing::TestWithParam<KindInfo>, protected KillsAtRandomMoments {};

TEST_P(WholeFileSaves, FileReadsAsTheOldOrTheNewContentAfterEveryKill) {
    const KindInfo kind = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(kind.fileName));
    SavingHelper helper(kind, path);
    MeasureSaveTime(helper, "A");
    char held = WholeFileContent(kind.kind, path);
    ASSERT_NE(held, '?');
    int saves = 0;
    int keptNew = 0;  // kills after a save had replaced the file but before it was reported
    for (int kill = 0; kill < kKills; ++kill) {
        const char first = held == 'A' ? 'B' : 'A';
        const QByteArray reports = helper.RunAndKill(QByteArray(1, first), NextDelay());
        saves += static_cast<int>(reports.size());
        // Killed before its first save had returned, the file is the old one or the first.
        const char saved = reports.isEmpty() ? held : reports.back();
        const char beingSaved = reports.isEmpty() ? first : saved == 'A' ? 'B' : 'A';
        held = WholeFileContent(kind.kind, path);
        ASSERT_TRUE(held == saved || held == beingSaved)
            << kind.fileName << " after kill " << kill << ": neither content A nor B ("
            << QFile(path).size() << " bytes), last saved " << saved;
        if (held == beingSaved) ++keptNew;
    }
    RecordProperty("saves", saves);
    RecordProperty("kills_after_the_rename", keptNew);
}

std::vector<KindInfo> WholeFileKinds() {
    std::vector<KindInfo> kinds;
    for (const KindInfo& k : kKinds)
        if (k.kind != Kind::Record) kinds.push_back(k);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, WholeFileSaves, ::testing::ValuesIn(WholeFileKinds()),
                         [](const ::testing::TestParamInfo<KindInfo>& info) {
                             return std::string(info.param.name);
                         });

// ----- The record file ------------------------------------------------------------------------

// Reads what was appended to the record file since the last call: data lines numbered on from
// the last one, whole and in order, with at most one half line (what a kill inside a line's
// write left, which the next append closes with a line break) among them; what follows the
// last line end is the tail. The title line is expected first. Every byte read before must be
// there unchanged: nothing is ever taken out of the file.
class RecordFileReader {
public:
    explicit RecordFileReader(QString path) : path_(std::move(path)) {}

    // False when a byte read before has changed or gone, or a line is damaged, missing or
    // repeated.
    bool ReadOn() {
        QFile f(path_);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (!bytes.startsWith(seen_)) {
            wrong = "bytes read before have changed or gone (" + QByteArray::number(bytes.size()) +
                    " bytes now, " + QByteArray::number(seen_.size()) + " before)";
            return false;
        }
        const qsizetype end = bytes.lastIndexOf('\n') + 1;
        tail = bytes.mid(end);
        static const QRegularExpression data(
            QStringLiteral("^\\d\\d-\\d\\d-\\d{4}\\t\\d\\d:\\d\\d:\\d\\d\\t(\\d+)\\t(\\d+)"
                           "\\t4095\\t3120\\t2890\\t1534\\t255\\t-12\\t35\\r\\n$"));
        static const QRegularExpression part(QStringLiteral("^[-0-9\\t:]*\\r\\n$"));
        int halfLinesNow = 0;
        for (qsizetype at = checked_; at < end;) {
            const qsizetype next = bytes.indexOf('\n', at) + 1;
            const QByteArray line = bytes.mid(at, next - at);
            at = next;
            if (checked_ == 0 && lines == 0 && !title) {
                if (line != QByteArray(kRecordTitleLine.data(), kRecordTitleLine.size()))
                    return false;
                title = true;
                continue;
            }
            const QString text = QString::fromLatin1(line);
            const QRegularExpressionMatch m = data.match(text);
            if (m.hasMatch() && m.captured(1).toLong() + 65536 * m.captured(2).toLong() == lines) {
                ++lines;
            } else if (!m.hasMatch() && part.match(text).hasMatch() && halfLinesNow++ == 0) {
                ++halfLines;
            } else {
                wrong = line;
                return false;
            }
        }
        checked_ = end;
        seen_ = bytes;
        return true;
    }

    int lines = 0;      // whole data lines
    int halfLines = 0;  // lines that a kill cut short
    bool title = false;
    QByteArray wrong;  // the first line that is not the next one
    QByteArray tail;

private:
    QString path_;
    QByteArray seen_;
    qint64 checked_ = 0;
};

class RecordFileAppends : public ::testing::Test, protected KillsAtRandomMoments {};

TEST_F(RecordFileAppends, KeepsEveryByteAndLosesAtMostTheLineBeingWritten) {
    const KindInfo& kind = kKinds[std::size(kKinds) - 1];
    ASSERT_EQ(kind.kind, Kind::Record);
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(kind.fileName));
    ASSERT_TRUE(RecordFileWriter().AppendTitleLine(path));
    SavingHelper helper(kind, path);
    RecordFileReader file(path);
    MeasureSaveTime(helper, "0");
    ASSERT_TRUE(file.ReadOn());
    for (int kill = 0; kill < kKills; ++kill) {
        const int before = file.lines;
        const QByteArray reports = helper.RunAndKill(QByteArray::number(before), NextDelay());
        const int appended = before + static_cast<int>(reports.size());  // appends that returned
        ASSERT_TRUE(file.ReadOn())
            << "after kill " << kill << ", line " << file.lines << ": "
            << file.wrong.toStdString();
        ASSERT_GE(file.lines, appended)
            << "a line whose append had returned is gone (kill " << kill << ")";
        ASSERT_LE(file.lines, appended + 1) << "kill " << kill;
        ASSERT_LT(file.tail.size(), kRecordLineMax) << "kill " << kill;
    }
    ASSERT_TRUE(
        RecordFileWriter().AppendDataLine(path, RecordLine(static_cast<unsigned>(file.lines))));
    const int before = file.lines;
    ASSERT_TRUE(file.ReadOn()) << file.wrong.toStdString();
    EXPECT_EQ(file.lines, before + 1);
    EXPECT_TRUE(file.tail.isEmpty());
    EXPECT_LE(file.halfLines, kKills);
    RecordProperty("half_lines_after_a_kill", file.halfLines);
}

// What a kill inside a line's write() would leave: it stays, closed by a line break, and the
// next line starts on a line of its own.
TEST_F(RecordFileAppends, NextAppendKeepsAHalfLineAndStartsOnAFreshLine) {
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("RecordFile.dat"));
    RecordFileWriter before;
    ASSERT_TRUE(before.AppendTitleLine(path));
    ASSERT_TRUE(before.AppendDataLine(path, RecordLine(0)));
    RecordLineBuffer line;
    const int n = FormatRecordLineNow(RecordLine(1), line);
    ASSERT_TRUE(before.Append(path, line.data(), n / 2));
    RecordFileReader file(path);
    ASSERT_TRUE(file.ReadOn());
    EXPECT_EQ(file.tail, QByteArray(line.data(), n / 2));

    RecordFileWriter after;  // the program started again
    ASSERT_TRUE(after.AppendDataLine(path, RecordLine(1)));
    ASSERT_TRUE(after.AppendDataLine(path, RecordLine(2)));
    ASSERT_TRUE(file.ReadOn()) << file.wrong.toStdString();
    EXPECT_EQ(file.lines, 3);
    EXPECT_EQ(file.halfLines, 1);
    EXPECT_TRUE(file.tail.isEmpty());
}

}  // namespace
}  // namespace varnek::stress
