// Crash-safe saves: a helper process saves one kind of file over and over with the program's
// writers (numbered versions of two contents in turn) and is killed with SIGKILL at a random
// moment, 200 times per kind. Every saving process must still be saving when it is killed, and
// after every kill the program's own reader must find the version saved last or the one being
// saved, never an older one, a mix of two, a cut file or nothing. A temporary file that a kill
// left beside the file is gone after the next save, and the program removes such leftovers of
// its own files at start. The record file, appended line by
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
#include "app/tableattr/TableAttributeFile.h"
#include "core/AccessPassword.h"
#include "core/ConfigFiles.h"
#include "core/RecordFile.h"
#include "core/TextFiles.h"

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

    struct Run {
        int saves = 0;            // saves or appends that had returned
        bool killed = false;      // the process was still saving when the kill came
    };
    // Starts a saving process with the number `first`, kills it `delay` after it started (or,
    // with `afterFirst`, after its first save or append has returned), and says what it did.
    Run RunAndKill(long first, std::chrono::microseconds delay, bool afterFirst = false) {
        Run run;
        const QByteArray command = QByteArray::number(first) + '\n';
        if (pid_ <= 0 || ::write(commands_, command.constData(), command.size()) != command.size())
            return run;
        const pid_t saver = static_cast<pid_t>(ReadLine().toLong());
        if (saver <= 0) return run;
        const auto started = std::chrono::steady_clock::now();
        pollfd p{reports_, POLLIN, 0};
        if (afterFirst && ::poll(&p, 1, 20000) == 1)
            firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
        std::this_thread::sleep_for(delay);
        ::kill(saver, SIGKILL);
        const QList<QByteArray> end = ReadLine().split(' ');  // the helper has seen it die
        if (end.size() != 2 || end[0] != "end") return run;
        const int status = end[1].toInt();
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        char buf[4096];
        for (;;) {
            pollfd q{reports_, POLLIN, 0};
            if (::poll(&q, 1, 0) != 1) break;
            const ssize_t n = ::read(reports_, buf, sizeof buf);
            if (n <= 0) break;
            run.saves += static_cast<int>(n);
        }
        return run;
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

// Whether the file holds version n, read with the program's own reader.
bool HoldsVersion(Kind kind, const QString& path, long n) {
    if (n < 0) return !QFileInfo::exists(path);  // nothing saved yet
    const auto v = static_cast<unsigned>(n);
    switch (kind) {
        case Kind::ComSettings: {
            const auto r = ReadComSettings(
                path, ComSettingsValues{9, 9, 9, QStringLiteral("x"), QStringLiteral("x")});
            const ComSettingsValues w = ComSettingsContent(v);
            return r && r->InterfaceType == w.InterfaceType && r->ComPort == w.ComPort &&
                   r->BaudIndex == w.BaudIndex && r->ServerName == w.ServerName &&
                   r->PortText == w.PortText;
        }
        case Kind::ServerHistory:
            return ReadServerHistory(path) == ServerHistoryContent(v);
        case Kind::Parameter: {
            const ParameterFileResult r = ReadParameterFile(path);
            const ParameterImage image = ParameterContent(v);
            return r.ok && std::equal(r.words.begin(), r.words.end(), image.begin());
        }
        case Kind::TableAttributes:
        case Kind::StartupFile: {
            const std::optional<TableAttributes> a = ReadTableAttributes(path);
            const TableAttributes w = TableAttributesContent(v);
            return a && a->colours == w.colours && a->texts == w.texts;
        }
        case Kind::AccessPassword: {
            AccessPassword password;
            password.Load(path);
            return password.state() == AccessPassword::State::Stored &&
                   password.Matches(Password(v));
        }
        case Kind::Record:
            break;
    }
    return false;
}

// What lies in the file's directory besides the file itself: a temporary file that a kill left.
QStringList OthersBeside(const QString& path) {
    const QFileInfo file(path);
    QStringList others = file.absoluteDir().entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
    others.removeAll(file.fileName());
    return others;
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
    // saves (or appends) after its first; how long these take is measured first, in a run
    // killed 100 ms after its first save, which must have saved again meanwhile.
    SavingHelper::Run MeasureSaveTime(SavingHelper& helper, long first) {
        constexpr std::chrono::microseconds kWindow{100000};
        const SavingHelper::Run run = helper.RunAndKill(first, kWindow, true);
        EXPECT_TRUE(run.killed) << "the saving process ended by itself: a save failed";
        EXPECT_GE(run.saves, 2) << "no second save within 100 ms of the first";
        const long longest = helper.firstSave.count() + 2 * kWindow.count() / std::max(1, run.saves);
        delayUs = std::uniform_int_distribution<long>(0, std::clamp(longest, 100L, 50000L));
        return run;
    }
    std::chrono::microseconds NextDelay() { return std::chrono::microseconds(delayUs(random)); }

    QTemporaryDir dir{ScratchBase()};
    std::mt19937 random{20240611u};
    std::uniform_int_distribution<long> delayUs{0, 1000};
};

class WholeFileSaves : public ::testing::TestWithParam<KindInfo>, protected KillsAtRandomMoments {};

TEST_P(WholeFileSaves, FileHoldsTheVersionSavedLastOrTheNextAfterEveryKill) {
    const KindInfo kind = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(kind.fileName));
    SavingHelper helper(kind, path);
    long held = -1;  // the version the file holds; none yet
    long next = 0;   // the first version of the next saving process: never saved before
    int saves = 0;
    int keptNew = 0;       // kills after a save had replaced the file but before it was reported
    int temporaries = 0;   // temporary files that a kill left beside the file
    for (int kill = 0; kill <= kKills; ++kill) {
        const SavingHelper::Run run =
            kill == 0 ? MeasureSaveTime(helper, next) : helper.RunAndKill(next, NextDelay());
        ASSERT_TRUE(run.killed) << kind.fileName << ", kill " << kill
                                << ": the saving process ended by itself, a save failed";
        saves += run.saves;
        // Killed before its first save had returned, the file is the old one or the first.
        const long saved = run.saves == 0 ? held : next + run.saves - 1;
        const long beingSaved = next + run.saves;
        next = beingSaved + 1;
        const bool isSaved = HoldsVersion(kind.kind, path, saved);
        ASSERT_TRUE(isSaved || HoldsVersion(kind.kind, path, beingSaved))
            << kind.fileName << " after kill " << kill << ": neither version " << saved
            << " (saved last) nor " << beingSaved << " (" << QFile(path).size() << " bytes)";
        if (!isSaved) ++keptNew;
        held = isSaved ? saved : beingSaved;
        if (!OthersBeside(path).isEmpty()) ++temporaries;
    }
    // The program's next save leaves the file alone in its directory.
    ASSERT_TRUE(Save(kind.kind, path, static_cast<unsigned>(next)));
    EXPECT_TRUE(HoldsVersion(kind.kind, path, next));
    EXPECT_EQ(OthersBeside(path).join(QLatin1Char(' ')).toStdString(), "");
    RecordProperty("saves", saves);
    RecordProperty("kills_after_the_rename", keptNew);
    RecordProperty("temporaries_left_by_a_kill", temporaries);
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
    const int measured = MeasureSaveTime(helper, 0).saves;
    ASSERT_TRUE(file.ReadOn()) << file.wrong.toStdString();
    ASSERT_GE(file.lines, measured);
    for (int kill = 0; kill < kKills; ++kill) {
        const int before = file.lines;
        const SavingHelper::Run run = helper.RunAndKill(before, NextDelay());
        ASSERT_TRUE(run.killed) << "kill " << kill << ": the appending process ended by itself";
        const int appended = before + run.saves;  // appends that returned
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
