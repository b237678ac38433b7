// varnek-cli against the simulated sensor over TCP and a pseudo-terminal: the files it writes
// are the window's bytes and the frames it sends are the window's frames; bad arguments,
// missing sensors, damaged files and broken answers end with one line and their exit status;
// the trace's lines; a line of sensors at once (fleet).
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "AppHarness.h"
#include "CliTestSupport.h"
#include "app/MainPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "core/ConfigLocation.h"
#include "core/RecordFile.h"
#include "sim/SensorModel.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "tools/cli/Session.h"

namespace varnek::clitest {
namespace {

using apptest::AppHarness;
using apptest::Line;
using sim::FaultKind;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A port on which nobody listens.
int ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A sensor of its own for the command line, on `line`, and the options that reach it.
class CliSensor {
public:
    explicit CliSensor(Line line) {
        if (line == Line::Tcp) {
            tcp = std::make_unique<sim::TcpSensorServer>(model);
            EXPECT_TRUE(tcp->listen());
            reach = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(tcp->port())};
        } else {
            pty = std::make_unique<sim::PtySensorPort>(model);
            EXPECT_TRUE(pty->open());
            reach = {QStringLiteral("--com"), pty->slavePath(), QStringLiteral("--baud"),
                     QStringLiteral("19200")};
        }
    }
    // The requests, without the frame that switches a triggered stream off before a command.
    QList<sim::ReceivedFrame> requests() const {
        QList<sim::ReceivedFrame> out;
        for (const auto& f : model.received())
            if (f.isFrame() && !(f.command() == CmdTrigRec && f.word(2) == 0)) out << f;
        return out;
    }

    sim::SensorModel model;
    std::unique_ptr<sim::TcpSensorServer> tcp;
    std::unique_ptr<sim::PtySensorPort> pty;
    QStringList reach;
};

// What the sensor got: whole frames, or only what the requests of a get mean, the command and a
// row's index (the other words carry whatever the image held).
QList<QByteArray> Frames(const QList<sim::ReceivedFrame>& frames, bool whole) {
    QList<QByteArray> out;
    for (const auto& f : frames)
        out << (whole ? f.bytes : f.bytes.mid(2, f.command() == CmdGetRow ? 4 : 2));
    return out;
}

QList<sim::ReceivedFrame> WholeFrames(const sim::SensorModel& model) {
    QList<sim::ReceivedFrame> out;
    for (const auto& f : model.received())
        if (f.isFrame()) out << f;
    return out;
}

void Transfer(App& app, Word target, bool send) {
    apptest::PickTransferTarget(app, target);
    (send ? app.MAINP->buttonSend : app.MAINP->buttonGet)->click();
}

class CliLines : public ::testing::TestWithParam<Line> {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// ----- get, send, diff, record: the window's bytes and frames -----------------------------------

TEST_P(CliLines, GetWritesTheWindowsParameterFileWithTheWindowsFrames) {
    const sim::ParameterSet ram = apptest::DistinctParameters();
    sim::ParameterSet eeprom = ram;
    eeprom.header[Power] = 333;
    eeprom.rows[4][2] = 77;
    for (const bool fromEeprom : {false, true}) {
        SCOPED_TRACE(fromEeprom ? "EEPROM" : "RAM");
        const Word target = fromEeprom ? TargetEeprom : TargetRam;
        AppHarness h;
        h.model.setRam(ram);
        h.model.setEeprom(eeprom);
        h.Start(GetParam());
        h.model.clearReceived();
        Transfer(*h.app, target, false);
        const QList<QByteArray> windowFrames = Frames(WholeFrames(h.model), false);
        h.popups.fileAnswers = {{2, path("window.ini")}};
        Transfer(*h.app, TargetFile, true);

        CliSensor sensor(GetParam());
        sensor.model.setRam(ram);
        sensor.model.setEeprom(eeprom);
        QStringList args = sensor.reach + QStringList{"get", path("cli.ini")};
        if (fromEeprom) args.insert(args.size() - 1, "--eeprom");
        const CliRun run = RunCli(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        EXPECT_EQ(ReadAll(path("cli.ini")), ReadAll(path("window.ini")));
        EXPECT_EQ(ReadAll(path("cli.ini")), apptest::ParameterFileBytes(fromEeprom ? eeprom : ram));
        EXPECT_EQ(Frames(sensor.requests(), false), windowFrames);
    }
}

TEST_P(CliLines, SendPutsTheWindowsFramesOnTheWire) {
    const sim::ParameterSet set = apptest::DistinctParameters();
    Write(path("set.ini"), apptest::ParameterFileBytes(set));
    for (const bool toEeprom : {false, true}) {
        SCOPED_TRACE(toEeprom ? "EEPROM" : "RAM");
        AppHarness h;
        h.Start(GetParam());
        h.popups.fileAnswers = {{1, path("set.ini")}};
        Transfer(*h.app, TargetFile, false);
        h.model.clearReceived();
        Transfer(*h.app, toEeprom ? TargetEeprom : TargetRam, true);
        const QList<QByteArray> windowFrames = Frames(WholeFrames(h.model), true);
        ASSERT_EQ(windowFrames.size(), toEeprom ? 17 : 16);

        CliSensor sensor(GetParam());
        QStringList args = sensor.reach + QStringList{"send", path("set.ini")};
        if (toEeprom) args.insert(args.size() - 1, "--eeprom");
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(Frames(sensor.requests(), true), windowFrames);
        EXPECT_EQ(sensor.model.ram(), set);
        if (toEeprom) {
            EXPECT_EQ(sensor.model.eeprom(), set);
        }
    }
}

TEST_P(CliLines, RecordWritesTheWindowsRecordFile) {
    // The window: a new record file chosen, one value at the fixed count.
    AppHarness h;
    h.Start(GetParam());
    RecorderPanel& p = *h.app->RECP;
    QTest::mouseClick(h.app->MAINP->buttonRecorder, Qt::LeftButton);
    h.popups.fileAnswers = {{2, path("window.dat")}};
    QTest::mouseClick(p.buttonSelRecFile, Qt::LeftButton);
    apptest::Commit(p.selectDataRec, FixedCountMode);
    apptest::Commit(p.editRecVal, 1);
    h.popups.confirmAnswers = {1};
    QTest::mouseClick(p.buttonStartRecord, Qt::LeftButton);
    const QList<QByteArray> window = ReadAll(path("window.dat")).split('\n');
    ASSERT_EQ(window.size(), 3);  // title, one line, nothing after the last line end

    CliSensor sensor(GetParam());
    const CliRun run = RunCli(
        sensor.reach + QStringList{"record", "--count", "2", "--interval", "0", path("cli.dat")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> cli = ReadAll(path("cli.dat")).split('\n');
    ASSERT_EQ(cli.size(), 4);
    EXPECT_EQ(cli[0], window[0]);
    const QRegularExpression stamp(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4}\\t\\d\\d:\\d\\d:\\d\\d\\t"));
    for (const QByteArray& line : {cli[1], cli[2]}) {
        EXPECT_TRUE(stamp.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
        EXPECT_EQ(line.mid(20), window[1].mid(20)) << "the values after date and time";
    }
    EXPECT_EQ(cli[3], QByteArray());

    // Again into the same file: appended, no second title line.
    const CliRun again =
        RunCli(sensor.reach + QStringList{"record", "--count", "1", path("cli.dat")});
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_EQ(ReadAll(path("cli.dat")).count("DATE\t"), 1);
    EXPECT_EQ(ReadAll(path("cli.dat")).count("\r\n"), 4);
}

INSTANTIATE_TEST_SUITE_P(Lines, CliLines, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) {
                             return info.param == Line::Tcp ? "Tcp" : "Serial";
                         });

// A record file that exists but is empty is started as a new one is: with the title line.
TEST(Cli, RecordIntoAnEmptyFileStartsWithTheTitleLine) {
    QTemporaryDir dir;
    const QString file = dir.filePath("empty.dat");
    Write(file, QByteArray());
    CliSensor sensor(Line::Tcp);
    const CliRun run =
        RunCli(sensor.reach + QStringList{"record", "--count", "1", "--interval", "0", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> lines = ReadAll(file).split('\n');
    ASSERT_EQ(lines.size(), 3);  // title, one line, nothing after the last line end
    EXPECT_EQ(lines[0], QByteArray("DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta "
                                   "C\tTEMP\t\r"));
}

TEST(Cli, DiffNamesEveryDifferenceAndExitsOneWhenThereIsAny) {
    QTemporaryDir dir;
    CliSensor sensor(Line::Tcp);
    const sim::ParameterSet set = apptest::DistinctParameters();  // calculation mode s/i M
    sensor.model.setRam(set);
    sim::ParameterSet reference = set;
    reference.header[Power] = 650;
    reference.rows[2][2] = 99;  // row 2 on the panel, third column
    reference.rows[14][5] = 3;  // row 14 on the panel, group
    const QString equal = dir.filePath("equal.ini");
    const QString differs = dir.filePath("differs.ini");
    Write(equal, apptest::ParameterFileBytes(set));
    Write(differs, apptest::ParameterFileBytes(reference));

    const CliRun same = RunCli(sensor.reach + QStringList{"diff", equal});
    EXPECT_EQ(same.exitCode, 0) << same.err.constData();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.constData();

    const CliRun different = RunCli(sensor.reach + QStringList{"diff", differs});
    EXPECT_EQ(different.exitCode, 1) << different.err.constData();
    EXPECT_TRUE(different.err.isEmpty());
    EXPECT_EQ(different.out, QByteArray("POWER: sensor 700, file 650\n"
                                        "row 2 siTO: sensor 32, file 99\n"
                                        "row 14 GROUP: sensor 2, file 3\n"));
    EXPECT_EQ(sensor.model.ram(), set) << "diff only reads";
}

TEST(Cli, CtrlCEndsLiveAfterWholeLines) {
    CliSensor sensor(Line::Tcp);
    bool interrupted = false;
    const CliRun run = RunCli(sensor.reach + QStringList{"live", "--interval", "0"}, 20000,
                              [&interrupted](QProcess& p, const QByteArray& out) {
                                  if (!interrupted && out.count("\r\n") >= 4) {
                                      ::kill(static_cast<pid_t>(p.processId()), SIGINT);
                                      interrupted = true;
                                  }
                              });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    EXPECT_TRUE(run.out.startsWith(QByteArray(kRecordTitleLine.data(), kRecordTitleLine.size())));
    EXPECT_TRUE(run.out.endsWith("\r\n"));
    for (const QByteArray& line : run.out.split('\n').mid(1, run.out.count('\n') - 1))
        EXPECT_EQ(line.count('\t'), 10) << line.constData();
}

// ----- Refusals: one line on the error output and the exit status ------------------------------

TEST(Cli, BadArgumentsMissingSensorsAndDamagedFilesEndWithOneLine) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.ini");
    QList<QByteArray> lines =
        apptest::ParameterFileBytes(apptest::DistinctParameters()).split('\n');
    lines[11] = "     70000\r";
    Write(damaged, lines.join('\n'));
    const QString noSensor = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    // A settings file that names the closed port, as the window's own would.
    Write(dir.filePath("ComSettings.cfg"),
          "1\r\n1\r\n1\r\n127.0.0.1\r\n" + noSensor.section(u':', 1).toLatin1() + "\r\n");
    CliSensor sensor(Line::Tcp);
    const QString record = dir.filePath("record.txt");
    Write(record, "05-03-2013\t14:07:09\t1\t2\t3\t4\t5\t6\t7\t-8\t9\r\n");

    const struct {
        QStringList args;
        int exitCode;
        QString says;
    } cases[] = {
        {{}, 2, "no command given (see --help)"},
        {{"--bogus", "id"}, 2, "unknown option '--bogus'"},
        {{"fly"}, 2, "unknown command 'fly'"},
        {{"get"}, 2, "get needs a FILE"},
        {{"id", "extra"}, 2, "unexpected argument 'extra'"},
        {{"--tcp", "sensor", "id"}, 2, "--tcp needs HOST:PORT"},
        {{"--tcp", "sensor:70000", "id"}, 2, "--tcp port must be 1 to 65535"},
        {{"--com", "1", "--baud", "1234", "id"}, 2, "--baud must be 9600"},
        {{"--tcp", "a:1", "--com", "1", "id"}, 2, "exclude each other"},
        {{"live", "--count", "0"}, 2, "--count must be 1 to"},
        {{"live", "--interval", "soon"}, 2, "--interval is not a number"},
        {{"--eeprom", "live"}, 2, "--eeprom belongs to get, send and diff"},
        {{"publish"}, 2, "publish needs --broker mqtt://HOST[:PORT]"},
        {{"publish", "--broker", "tcp://plant:1883"}, 2, "--broker needs mqtt://HOST[:PORT]"},
        {{"publish", "--broker", "mqtt://line4:s3cret@plant"}, 2, "they go into --auth FILE"},
        {{"publish", "--broker", "mqtt://plant", "--qos", "2"}, 2, "--qos must be 0 to 1"},
        {{"publish", "--broker", "mqtt://plant", "--topic", "a/+/b"}, 2, "--topic needs levels"},
        {{"live", "--broker", "mqtt://plant"}, 2, "belong to publish and fleet publish"},
        {{"record", "--triggered", "--interval", "2", "x.dat"}, 2, "does not go with --triggered"},
        {{"--tcp", noSensor, "id"},
         3,
         QStringLiteral("cannot connect to %1: UnableToEstablishConnection").arg(noSensor)},
        {{"--program-dir", dir.path(), "get", dir.filePath("out.ini")},
         3,
         QStringLiteral("(link settings from %1)").arg(dir.filePath("ComSettings.cfg"))},
        {{"--com", dir.filePath("no-such-device"), "id"},
         3,
         QStringLiteral("cannot open %1: ").arg(dir.filePath("no-such-device"))},
        {sensor.reach + QStringList{"send", damaged}, 4,
         QStringLiteral(
             "%1 was not sent because line 12 holds 70000, which is above 65535; nothing was sent")
             .arg(damaged)},
        {sensor.reach + QStringList{"diff", dir.filePath("missing.ini")}, 4, "cannot be opened"},
        {sensor.reach + QStringList{"get", dir.filePath("no-dir/out.ini")}, 4, "cannot be written"},
        {{"history", record}, 2, "history needs stats, csv or plot after FILE"},
        {{"history", record, "plot3d"}, 2, "unknown history action 'plot3d'"},
        {{"history", record, "csv"}, 2, "history csv needs --out FILE"},
        {{"history", record, "stats", "--out", "x.csv"}, 2, "--out does not go with history stats"},
        {{"history", record, "--from", "05-03-2013", "stats"}, 2, "--from needs a time such as"},
        {{"history", record, "--from", "2013-05-04", "--to", "2013-05-03", "stats"}, 2,
         "--from is after --to"},
        {{"live", "--from", "2013-05-04"}, 2, "--from, --to and --out belong to history"},
        {{"history", dir.filePath("missing.txt"), "stats"}, 4,
         QStringLiteral("cannot read %1: No such file or directory").arg(dir.filePath("missing.txt"))},
        {{"history", dir.path(), "stats"}, 4, "not a regular file"},
        {{"history", record, "csv", "--out", dir.filePath("no-dir/out.csv")}, 4,
         QStringLiteral("cannot write %1: ").arg(dir.filePath("no-dir/out.csv"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = RunCli(c.args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
        EXPECT_TRUE(run.errLines()[0].startsWith(QLatin1String("varnek-cli: ")))
            << run.err.constData();
        EXPECT_TRUE(run.errLines()[0].contains(c.says)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
    EXPECT_TRUE(sensor.model.received().isEmpty()) << "nothing reached the sensor";
    EXPECT_FALSE(QFile::exists(dir.filePath("out.ini")));
}

TEST(Cli, HistoryStatsAndCsvBetweenBoundsWithDamagedLinesCounted) {
    QTemporaryDir dir;
    const QString record = dir.filePath("record.txt");
    Write(record, QByteArray(kRecordTitleLine.data(), kRecordTitleLine.size()) +
                      "05-03-2013\t23:59:58\t1\t2\t3\t4\t5\t6\t7\t-8\t9\r\n"
                      "05-03-2013\t23:59:59\t3\t2\t3\t4\t5\t6\t7\t-10\t9\r\n"
                      "05-04-2013\t00:00:0\r\n"  // a half line
                      "05-04-2013\t00:00:00\t5\t2\t3\t4\t5\t6\t8\t-12\t9\r\n"
                      "05-04-2013\t00:00:01\t70000\t2\t3\t4\t5\t6\t8\t-12\t9\r\n"
                      "05-04-2013\t00:01:00\t11\t2\t3\t4\t5\t6\t9\t0\t9\r\n");
    const QString note =
        QStringLiteral("varnek-cli: %1: 2 lines could not be read (first: line 4)").arg(record);

    CliRun run = RunCli({"history", record, "stats"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errLines(), QStringList{note});
    EXPECT_EQ(run.out.toStdString(),
              "signal\tcount\tmin\tmax\tmean\tstd\n"
              "R\t4\t1\t11\t5.000\t3.742\n"
              "G\t4\t2\t2\t2.000\t0.000\n"
              "B\t4\t3\t3\t3.000\t0.000\n"
              "X\t4\t4\t4\t4.000\t0.000\n"
              "Y\t4\t5\t5\t5.000\t0.000\n"
              "INT\t4\t6\t6\t6.000\t0.000\n"
              "C-No\t4\t7\t9\t7.750\t0.829\n"
              "delta C\t4\t-12\t0\t-7.500\t4.555\n"
              "TEMP\t4\t9\t9\t9.000\t0.000\n");

    // The bounds take the lines at them; a date alone as --to takes all of that day.
    run = RunCli({"history", record, "--from", "2013-05-03T23:59:59", "--to", "2013-05-03", "stats"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("\nR\t1\t3\t3\t3.000\t0.000\n")) << run.out.constData();
    run = RunCli({"history", record, "--from=2013-05-04 00:00", "--to=2013-05-04T00:00", "stats"});
    EXPECT_TRUE(run.out.contains("\nR\t1\t5\t5\t5.000\t0.000\n")) << run.out.constData();
    run = RunCli({"history", record, "--from", "2014-01-01", "stats"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("\nTEMP\t0\t-\t-\t-\t-\n")) << run.out.constData();

    const QString csv = dir.filePath("out.csv");
    run = RunCli({"history", record, "--from", "2013-05-03T23:59:59", "csv", "--out", csv});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errLines(), QStringList{note});
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(ReadAll(csv).toStdString(),
              "time,R,G,B,X,Y,INT,C-No,delta C,TEMP\r\n"
              "2013-05-03T23:59:59,3,2,3,4,5,6,7,-10,9\r\n"
              "2013-05-04T00:00:00,5,2,3,4,5,6,8,-12,9\r\n"
              "2013-05-04T00:01:00,11,2,3,4,5,6,9,0,9\r\n");
}

TEST(Cli, HelpNamesEveryCommandAndOption) {
    const CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    const QString help = QString::fromLocal8Bit(run.out);
    for (const char* word :
         {"id", "get", "send", "diff", "live", "record", "--eeprom", "--count", "--interval",
          "--triggered", "--tcp", "--com", "--baud", "--program-dir", "--trace", "history",
          "stats", "csv", "--from", "--to", "--out", "fleet backup", "fleet diff", "publish",
          "fleet publish", "--broker", "--topic", "--qos", "--auth", "--cafile", "Exit status"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
}

// ----- In-process: broken answers and the trace, with short time-outs ----------------------------

struct SessionRun {
    int status = 0;
    QString error;
    QByteArray out;
    QByteArray trace;
};

// One command against `model` over TCP, in this process, with the answer time-outs shortened.
SessionRun RunSession(sim::SensorModel& model, const QStringList& args) {
    sim::TcpSensorServer server(model);
    EXPECT_TRUE(server.listen());
    QTemporaryDir dir;
    const cli::ParseResult parsed =
        cli::ParseArguments(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(server.port()),
                                        "--program-dir", dir.path()} +
                            args);
    EXPECT_TRUE(parsed.options.has_value()) << parsed.error.toStdString();
    std::FILE* out = std::tmpfile();
    std::FILE* trace = std::tmpfile();
    SessionRun r;
    {
        cli::Session session(*parsed.options, out, trace);
        session.transport().answerTimeout = 0.25;
        session.transport().identifyTcpTimeout = 0.25;
        r.status = session.Run();
        r.error = session.error();
    }
    for (auto [file, into] : {std::pair{out, &r.out}, std::pair{trace, &r.trace}}) {
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            into->append(buffer, static_cast<qsizetype>(n));
        std::fclose(file);
    }
    return r;
}

TEST(CliSession, BrokenAnswersEndWithTheirReason) {
    QTemporaryDir dir;
    const QString set = dir.filePath("set.ini");
    const QString got = dir.filePath("got.ini");
    Write(set, apptest::ParameterFileBytes(apptest::DistinctParameters()));
    const struct {
        const char* name;
        QStringList args;
        Word command;
        sim::Fault fault;
        QString says;
    } cases[] = {
        {"silent",
         {"id"},
         CmdGetId,
         {FaultKind::NoAnswer},
         "no identification: no answer to CmdGetId within 0."},
        {"short",
         {"get", got},
         CmdGetRow,
         {FaultKind::ShortAnswer, 20},
         "only 20 of 36 bytes of the answer to CmdGetRow (row index 0) came within 0."},
        {"late",
         {"live", "--count", "1"},
         CmdGetData,
         {FaultKind::Delay, 1000},
         "stopped after 0 frames: no answer to CmdGetData within 0."},
        {"echo",
         {"send", set},
         CmdSendRow,
         {FaultKind::WrongEcho},
         "send stopped, what was sent before stays in the sensor: the answer to CmdSendRow (row "
         "index 0) "
         "does not repeat the request (byte 3 differs)"},
        {"gone", {"id"}, CmdGetId, {FaultKind::Disconnect}, "(Server has closed connection!)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SensorModel model;
        model.setFaultForCommand(c.command, c.fault);
        const SessionRun r = RunSession(model, c.args);
        EXPECT_EQ(r.status, cli::kExitLink);
        EXPECT_TRUE(r.error.contains(c.says)) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(u'\n'));
    }
    EXPECT_FALSE(QFile::exists(got));
}

// An answer that came whole but is not the answer asked for (another header, another command
// word, another row) is used for nothing: no file is written or replaced, no line printed or
// recorded for it, and the one line names the answer and what is wrong with it.
TEST(CliSession, WrongAnswersAreUsedForNothing) {
    QTemporaryDir dir;
    const QString backup = dir.filePath("backup.ini");
    const QString reference = dir.filePath("reference.ini");
    const QString record = dir.filePath("log.dat");
    const QByteArray good = apptest::ParameterFileBytes(apptest::DistinctParameters());
    Write(reference, good);
    const sim::Fault header{FaultKind::WrongHeader};
    const sim::Fault echo{FaultKind::WrongEcho};
    const sim::Fault row{FaultKind::AlterWord, 2, 3};
    const struct {
        const char* name;
        QStringList args;
        Word command;
        int nth;  // the nth answer to `command` is the wrong one
        sim::Fault fault;
        QString says;
        int linesOut;     // lines on the output: the title line and one per good frame
        int linesRecord;  // lines in the record file
    } cases[] = {
        {"get, header answer with another header",
         {"get", backup},
         CmdGetHeader,
         1,
         header,
         "backup.ini was not written: the answer to CmdGetHeader has header 0x0055, not 0x00AA "
         "on 127.0.0.1:",
         0,
         0},
        {"get, row answer with another command word",
         {"get", backup},
         CmdGetRow,
         2,
         echo,
         "backup.ini was not written: the answer to CmdGetRow (row index 1) has command word "
         "0x0005, not 0x0004 on 127.0.0.1:",
         0,
         0},
        {"get, row answer for another row",
         {"get", backup},
         CmdGetRow,
         15,
         row,
         "backup.ini was not written: the answer to CmdGetRow (row index 14) is for row index 13",
         0,
         0},
        {"get from the EEPROM, load answer with another header",
         {"get", "--eeprom", backup},
         CmdLoadEeprom,
         1,
         header,
         "backup.ini was not written: the answer to CmdLoadEeprom has header 0x0055, not 0x00AA",
         0,
         0},
        {"diff",
         {"diff", reference},
         CmdGetRow,
         7,
         header,
         "the sensor could not be read: the answer to CmdGetRow (row index 6) has header 0x0055",
         0,
         0},
        {"live, another header",
         {"live", "--count", "3", "--interval", "0"},
         CmdGetData,
         2,
         header,
         "stopped after 1 frames: the answer to CmdGetData has header 0x0055, not 0x00AA",
         2,
         0},
        {"live, another command word",
         {"live", "--count", "3", "--interval", "0"},
         CmdGetData,
         1,
         echo,
         "stopped after 0 frames: the answer to CmdGetData has command word 0x0006, not "
         "0x0005",
         1,
         0},
        {"record",
         {"record", "--count", "3", "--interval", "0", record},
         CmdGetData,
         3,
         header,
         "stopped after 2 frames: the answer to CmdGetData has header 0x0055, not 0x00AA",
         0,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(record);
        Write(backup, good);  // a good backup from before: it stays as it is
        sim::SensorModel model;
        model.setRam(apptest::DistinctParameters());
        model.setEeprom(apptest::DistinctParameters());
        model.scheduleFault(c.command, c.nth, c.fault);
        const SessionRun r = RunSession(model, c.args);
        EXPECT_EQ(r.status, cli::kExitLink) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.says)) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(u'\n'));
        EXPECT_TRUE(ReadAll(backup) == good) << "the backup was replaced";
        EXPECT_EQ(r.out.count("\r\n"), c.linesOut) << r.out.constData();
        EXPECT_EQ(ReadAll(record).count("\r\n"), c.linesRecord);
    }
}

// The identification is the sensor's text: bytes that a terminal would act on are shown as
// \xNN (the backslash too, so that every escape reads one way); the text ends at its first zero.
TEST(CliSession, IdentificationShowsControlBytesEscaped) {
    sim::SensorModel model;
    model.setIdText(QByteArray("VARNEK \x1B[2J\x07\x9B\\ok\tend\x7F", 21) + QByteArray(1, '\0') +
                    "hidden");
    const SessionRun r = RunSession(model, {"id"});
    EXPECT_EQ(r.status, 0) << r.error.toStdString();
    EXPECT_EQ(r.out, "VARNEK \\x1B[2J\\x07\\x9B\\x5Cok\\x09end\\x7F\n");
}

TEST(CliSession, TraceShowsOneExchangeAndOneTimeout) {
    sim::SensorModel model;
    model.setIdText("TRACE ME");
    SessionRun ok = RunSession(model, {"--trace", "id"});
    ASSERT_EQ(ok.status, 0) << ok.error.toStdString();
    EXPECT_EQ(ok.out, "TRACE ME\n");
    const QStringList lines = QString::fromLatin1(ok.trace).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << ok.trace.constData();
    const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3}");
    const QString zeros = QStringLiteral("( 0000){16}");
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^%1  TX  CmdTrigRec       0055 0032%2$").arg(time, zeros))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^%1  TX  CmdGetId         0055 0007%2$").arg(time, zeros))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    // "TRACE ME" as text, then zero bytes.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^%1  RX  CmdGetId         5452 4143 4520 4D45( 0000){14}$").arg(time))
            .match(lines[2])
            .hasMatch())
        << lines[2].toStdString();

    model.setFaultForCommand(CmdGetId, {FaultKind::NoAnswer});
    const SessionRun silent = RunSession(model, {"--trace", "id"});
    EXPECT_EQ(silent.status, cli::kExitLink);
    const QStringList failed = QString::fromLatin1(silent.trace).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(failed.size(), 3) << silent.trace.constData();
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^%1  RX  CmdGetId         TIMEOUT after 0\\.2\\d s, no answer$")
                        .arg(time))
                    .match(failed[2])
                    .hasMatch())
        << failed[2].toStdString();
}

// ----- fleet: a line of sensors at once ----------------------------------------------------------

// The sensors of a line, each a simulated sensor of its own on loopback.
struct FleetLine {
    std::vector<std::unique_ptr<CliSensor>> sensors;
    QStringList names;
    QByteArray file = "# line 4, front to back\n\n";

    CliSensor& Add(const QString& name, const sim::ParameterSet& set, Line kind = Line::Tcp) {
        sensors.push_back(std::make_unique<CliSensor>(kind));
        CliSensor& s = *sensors.back();
        s.model.setRam(set);
        names << name;
        file += (kind == Line::Tcp ? QStringLiteral("%1  tcp %2\n").arg(name, s.reach[1])
                                   : QStringLiteral("%1 com %2 %3\n").arg(name, s.reach[1], s.reach[3]))
                    .toLatin1();
        return s;
    }
};

// The table's rows without the seconds: "name\tresult".
QStringList TableRows(const QByteArray& out) {
    QStringList lines = QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype header = lines.indexOf(QStringLiteral("sensor\tresult\tseconds"));
    if (header < 0) return {};
    QStringList rows;
    for (const QString& line : lines.mid(header + 1)) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\t\\d+\\.\\d\\d$")).match(line).hasMatch())
            << line.toStdString();
        rows << line.section(u'\t', 0, -2);
    }
    return rows;
}

// Eight sensors, two of them dead (nobody listens on one port; the other never answers): the six
// others are read at the same time and each backup holds the bytes and came from the frames of
// `get` for that sensor; the dead ones are named, their old backups stay as they were.
TEST(CliFleet, BackupReadsEverySensorAtOnceAndKeepsTheOldBackupsOfTheFailingOnes) {
    QTemporaryDir dir;
    const QString backups = dir.filePath("backups");
    ASSERT_TRUE(QDir().mkpath(backups));
    FleetLine line;
    for (int i = 0; i < 6; ++i) {
        sim::ParameterSet set = apptest::DistinctParameters();
        set.header[Power] = static_cast<Word>(600 + i);
        line.Add(QStringList{"oven-1", "oven_2", "press.3", "a", "B4", "x-6"}[i], set);
    }
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    line.file += QStringLiteral("closed tcp %1\n").arg(closed).toLatin1();
    CliSensor& mute = line.Add(QStringLiteral("mute"), apptest::DistinctParameters());
    mute.model.setFaultForCommand(CmdGetHeader, {FaultKind::NoAnswer});
    Write(dir.filePath("line4.sensors"), line.file);
    Write(QDir(backups).filePath("closed.ini"), "old backup of closed\r\n");
    Write(QDir(backups).filePath("mute.ini"), "old backup of mute\r\n");

    const CliRun run = RunCli({"fleet", "backup", dir.filePath("line4.sensors"), backups});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3) << run.err.constData();
    const QString mutePath = QDir(backups).filePath("mute.ini");
    EXPECT_EQ(TableRows(run.out),
              (QStringList{"oven-1\tok", "oven_2\tok", "press.3\tok", "a\tok", "B4\tok", "x-6\tok",
                           QStringLiteral("closed\tcannot connect to %1: "
                                          "UnableToEstablishConnection")
                               .arg(closed),
                           QStringLiteral("mute\tno answer to CmdGetHeader within 3.0 s on %1")
                               .arg(mute.reach[1])}))
        << run.out.constData();
    EXPECT_EQ(run.errLines(),
              (QStringList{QStringLiteral("varnek-cli: closed: cannot connect to %1: "
                                          "UnableToEstablishConnection")
                               .arg(closed),
                           QStringLiteral("varnek-cli: mute: %1 was not written: no answer to "
                                          "CmdGetHeader within 3.0 s on %2")
                               .arg(mutePath, mute.reach[1])}));
    EXPECT_EQ(ReadAll(QDir(backups).filePath("closed.ini")), "old backup of closed\r\n");
    EXPECT_EQ(ReadAll(mutePath), "old backup of mute\r\n");
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 8) << "no temporary files left";

    // At the same time: every sensor had its first request before any had its last.
    double lastFirst = 0, firstLast = 1e300;
    for (int i = 0; i < 6; ++i) {
        const QList<sim::ReceivedFrame> frames = WholeFrames(line.sensors[i]->model);
        ASSERT_EQ(frames.size(), 17);  // the stream switched off, the header, 15 rows
        lastFirst = std::max(lastFirst, frames.first().time);
        firstLast = std::min(firstLast, frames.last().time);
    }
    EXPECT_LT(lastFirst, firstLast);

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(line.names[i].toStdString());
        CliSensor& sensor = *line.sensors[i];
        const QList<QByteArray> fleetFrames = Frames(WholeFrames(sensor.model), true);
        sensor.model.clearReceived();
        const QString single = dir.filePath(line.names[i] + QStringLiteral(".get.ini"));
        const CliRun get = RunCli(sensor.reach + QStringList{"get", single});
        ASSERT_EQ(get.exitCode, 0) << get.err.constData();
        EXPECT_EQ(ReadAll(QDir(backups).filePath(line.names[i] + ".ini")), ReadAll(single));
        EXPECT_EQ(ReadAll(single), apptest::ParameterFileBytes(sensor.model.ram()));
        EXPECT_EQ(fleetFrames, Frames(WholeFrames(sensor.model), true));
    }
}

// fleet diff: diff's lines, each after the sensor's name; one sensor changed exits 1, and a
// sensor whose file is missing is a file failure that does not stop the others. The last
// sensor is on a serial line (a pseudo-terminal).
TEST(CliFleet, DiffPrefixesDiffsLinesWithTheSensorsName) {
    QTemporaryDir dir;
    FleetLine line;
    const sim::ParameterSet set = apptest::DistinctParameters();  // calculation mode s/i M
    line.Add(QStringLiteral("first"), set);
    sim::ParameterSet changed = set;
    changed.header[Power] = 650;
    changed.rows[2][2] = 99;
    line.Add(QStringLiteral("changed"), changed);
    line.Add(QStringLiteral("last"), set, Line::Serial);
    Write(dir.filePath("line.sensors"), line.file);
    for (const QString& name : line.names)
        Write(dir.filePath(name + QStringLiteral(".ini")), apptest::ParameterFileBytes(set));

    const CliRun differs = RunCli({"fleet", "diff", dir.filePath("line.sensors"), dir.path()});
    EXPECT_EQ(differs.exitCode, 1) << differs.err.constData();
    EXPECT_TRUE(differs.err.isEmpty()) << differs.err.constData();
    EXPECT_TRUE(differs.out.startsWith("changed: POWER: sensor 650, file 700\n"
                                       "changed: row 2 siTO: sensor 99, file 32\n"
                                       "sensor\tresult\tseconds\n"))
        << differs.out.constData();
    EXPECT_EQ(TableRows(differs.out), (QStringList{"first\tok", "changed\tdiffers", "last\tok"}));

    QFile::remove(dir.filePath("first.ini"));
    const CliRun missing = RunCli({"fleet", "diff", dir.filePath("line.sensors"), dir.path()});
    EXPECT_EQ(missing.exitCode, 4) << missing.err.constData();
    ASSERT_EQ(missing.errLines().size(), 1) << missing.err.constData();
    EXPECT_TRUE(missing.errLines()[0].startsWith(
        QStringLiteral("varnek-cli: first: %1 was not compared because ")
            .arg(dir.filePath("first.ini"))))
        << missing.err.constData();
    EXPECT_EQ(TableRows(missing.out).mid(1), (QStringList{"changed\tdiffers", "last\tok"}));
    EXPECT_EQ(line.sensors[1]->model.ram(), changed) << "diff only reads";
}

// A sensors file or fleet command line that cannot be carried out reaches no sensor and writes
// nothing: one line that names the file's line, exit 2 (4: the file cannot be read).
TEST(CliFleet, BadSensorsFilesAndArgumentsAreRefusedBeforeAnySensorIsAsked) {
    QTemporaryDir dir;
    const QString backups = dir.filePath("backups");
    ASSERT_TRUE(QDir().mkpath(backups));
    CliSensor sensor(Line::Tcp);
    const QByteArray good = "good tcp " + sensor.reach[1].toLatin1() + "\n";
    const QString file = dir.filePath("line.sensors");
    const struct {
        QByteArray content;
        QStringList args;  // empty: fleet backup FILE DIR
        int exitCode;
        QString says;
    } cases[] = {
        {good + "../x tcp 127.0.0.1:1\n", {}, 2,
         "line.sensors line 2: the name '../x' may hold only letters, digits"},
        {"# one\n" + good + "a/b com 1\n", {}, 2, "line 3: the name 'a/b' may hold only"},
        {good + ".. com 1\n", {}, 2, "line 2: the name '..' may hold only"},
        {good + "\n  good com 2\n", {}, 2, "line 3: the name 'good' stands on line 1 already"},
        {good + "b udp 127.0.0.1:1\n", {}, 2,
         "line 2: the link must be \"tcp HOST:PORT\" or \"com N|DEVICE [BAUD]\", not 'udp "
         "127.0.0.1:1'"},
        {good + "b\n", {}, 2, "line 2: the link must be"},
        {good + "b tcp sensor\n", {}, 2, "line 2: tcp needs HOST:PORT, not 'sensor'"},
        {good + "b tcp sensor:70000\n", {}, 2, "line 2: tcp port must be 1 to 65535"},
        {good + "b com 3 1234\n", {}, 2, "line 2: baud must be 9600, 19200"},
        {good + "b com 3 9600 odd\n", {}, 2, "line 2: the link must be"},
        {"# nothing yet\n\n", {}, 2, "line.sensors names no sensor"},
        {good, {"fleet", "backup", dir.filePath("missing.sensors"), backups}, 4,
         "cannot read the sensors file"},
        {good, {"fleet"}, 2, "fleet needs backup, diff or publish"},
        {good, {"fleet", "publish", file}, 2, "publish needs --broker"},
        {good, {"fleet", "restore", file, backups}, 2, "unknown fleet action 'restore'"},
        {good, {"fleet", "backup", file}, 2, "fleet backup needs SENSORS and DIR"},
        {good, {"--tcp", sensor.reach[1], "fleet", "backup", file, backups}, 2,
         "do not go with fleet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString() + c.args.join(' ').toStdString());
        Write(file, c.content);
        const CliRun run =
            RunCli(c.args.isEmpty() ? QStringList{"fleet", "backup", file, backups} : c.args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
        EXPECT_TRUE(run.errLines()[0].startsWith(QLatin1String("varnek-cli: ")));
        EXPECT_TRUE(run.errLines()[0].contains(c.says)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
    EXPECT_TRUE(sensor.model.received().isEmpty()) << "nothing reached the sensor";
    EXPECT_TRUE(QDir(backups).isEmpty());
}

// ----- The package
// --------------------------------------------------------------------------------

TEST(Package, AnInstalledCopyWritesNothingNextToItself) {
    QTemporaryDir program, system, user;
    const ConfigLocation installed =
        ConfigLocation::ForInstalledProgram(system.path(), user.path());
    EXPECT_EQ(installed.projectDir, user.path());
    EXPECT_EQ(installed.installDirs, QStringList{system.path()});
    EXPECT_TRUE(installed.SharedFileToWrite("AccessPassword.cfg").startsWith(system.path()));
    // A copy elsewhere that may write its directory is a portable one: its files sit beside it.
    EXPECT_EQ(ConfigLocation::ForProgram(program.path(), system.path(), user.path()).projectDir,
              program.path());
}

// history plot: the picture of a small record file at the asked size, drawn without a display
// (the program picks the offscreen platform itself); a wrong signal name is a usage error.
TEST(CliHistory, PlotWritesAPictureOfTheAskedSizeWithoutADisplay) {
    QTemporaryDir dir;
    QByteArray bytes = "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n";
    for (int i = 0; i < 30; ++i)
        bytes += QStringLiteral("05-03-2013\t14:07:%1\t%2\t2047\t511\t3120\t2890\t1534\t3\t-12\t35\r\n")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(1000 + i)
                     .toLatin1();
    Write(dir.filePath("r.dat"), bytes);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    const CliRun drawn = RunCli({QStringLiteral("history"), dir.filePath("r.dat"), QStringLiteral("plot"),
                                 QStringLiteral("--out"), dir.filePath("r.png"), QStringLiteral("--signals"),
                                 QStringLiteral("r,g,b,cno"), QStringLiteral("--width"), QStringLiteral("320"),
                                 QStringLiteral("--height"), QStringLiteral("200")});
    const CliRun wrong = RunCli({QStringLiteral("history"), dir.filePath("r.dat"), QStringLiteral("plot"),
                                 QStringLiteral("--out"), dir.filePath("w.png"), QStringLiteral("--signals"),
                                 QStringLiteral("r,purple")});
    qputenv("QT_QPA_PLATFORM", platform);
    ASSERT_TRUE(drawn.finished);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
    const QByteArray png = ReadAll(dir.filePath("r.png"));
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(320, 200));
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("w.png")));
}

}  // namespace
}  // namespace varnek::clitest
