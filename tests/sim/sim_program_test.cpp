// The varnek-sim program: command-line rejection, help, and one run serving TCP and a
// pseudo-terminal with its link.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "SimTestSupport.h"
#include "sim/WireWords.h"

namespace varnek::sim {
namespace {

// The program's path comes from the VARNEK_SIM_BINARY build definition.
const QString kBinary = QStringLiteral(VARNEK_SIM_BINARY);

TEST(SimProgram, MalformedCommandLinesAreRejectedWithExitCode2) {
    const struct {
        QStringList args;
        // Each case must end with exit code 2 and exactly one stderr line that names the offending
        // text, points to --help, and leaves stdout empty.
        const char* named;  // the message must name the problem
    } cases[] = {
        {{"--tcp", "0", "--bogus"}, "bogus"},
        {{"--tcp", "abc"}, "abc"},
        {{"--tcp", "70000"}, "70000"},
        {{"--tcp"}, "tcp"},
        {{"--tcp", "0", "--colour", "1,2,5000"}, "5000"},
        {{"--tcp", "0", "--colour", "1,2"}, "1,2"},
        {{"--tcp", "0", "--fault", "explode"}, "explode"},
        {{"--tcp", "0", "--fault", "noanswer@nosuch"}, "nosuch"},
        {{"--tcp", "0", "--fault", "delay:soon"}, "soon"},
        {{"--tcp", "0", "--bind", "localhost.invalid"}, "localhost.invalid"},
        {{"--tcp", "0", "stray"}, "stray"},
        {{"--link", "/tmp/x"}, "--pty"},
        {{"--quiet"}, "endpoint"},
        {{"--tcp", "0", "--drift", "70,soon"}, "soon"},
        {{"--tcp", "0", "--steady", "--noise", "3"}, "--steady"},
        {{"--tcp", "0", "--white", "--raw", "1,2,3"}, "--raw"},
        {{"--tcp", "0", "--garbage", "70000"}, "70000"},
        {{"--tcp", "0", "--fault", "alterword:18"}, "18"},
        {{"--tcp", "0", "--fault", "alterword"}, "alterword"},
        {{"--tcp", "0", "--fault", "noanswer@getdata#zz"}, "zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.start(kBinary, c.args);
        // The 5-second limit turns a process that hangs instead of exiting into a failure.
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("see --help"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.named))) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

TEST(SimProgram, HelpDescribesEveryOption) {
    QProcess p;
    p.start(kBinary, {"--help"});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Covers the options and also the fault names and the @CMD#N targeting form.
    for (const char* option : {"--tcp",       "--bind",
                               "--pty",       "--link",
                               "--colour",    "--raw",
                               "--white",     "--noise",
                               "--drift",     "--steady",
                               "--seed",      "--id",
                               "--baud",      "--trigger-period",
                               "--stream",    "--stream-stuck",
                               "--paced",     "--no-baud-check",
                               "--fault",     "--garbage",
                               "--quiet",     "noanswer",
                               "short",       "long",
                               "wrongheader", "wrongecho",
                               "delay",       "disconnect",
                               "alterword",   "@CMD#N"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(SimProgram, ServesTcpAndAPseudoTerminalUntilTerminated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("sensor");
    QProcess p;
    // Port 0 lets the system choose a free port, which the program prints. The fault wrongheader@3
    // targets command 3, GetHeader.
    p.start(kBinary, {"--tcp", "0", "--pty", "--link", link, "--quiet", "--id", "SIM-TEST",
                      "--fault", "wrongheader@3"});

    // Endpoint lines: TCP, serial, link.
    QString out;
    // Waits for the three endpoint lines, which may arrive in several reads.
    while (out.count(u'\n') < 3 && p.waitForReadyRead(5000))
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto tcp = QRegularExpression(R"(varnek-sim: TCP 127\.0\.0\.1:(\d+)\n)").match(out);
    const auto serial = QRegularExpression(R"(varnek-sim: serial (\S+)\n)").match(out);
    ASSERT_TRUE(tcp.hasMatch()) << out.toStdString();
    ASSERT_TRUE(serial.hasMatch()) << out.toStdString();
    // The link must point at the printed pseudo-terminal path.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), serial.captured(1));

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, tcp.captured(1).toUShort());
    ASSERT_TRUE(client.waitForConnected(3000));
    // Two requests in one write must produce two complete 36-byte answers, 72 bytes in all.
    client.write(request(Command::CmdGetId) + request(Command::CmdGetHeader));
    const QByteArray got = testing::readBytes(client, 72);
    EXPECT_EQ(got.left(36), QByteArray("SIM-TEST") + QByteArray(28, '\0'));
    // Word 18 is the first word of the second answer, so the GetHeader answer carries 85 instead
    // of 170.
    EXPECT_EQ(wordAt(got, 18), 85) << "the scripted fault on CmdGetHeader";

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // After a normal termination, the link has been removed.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// Starts varnek-sim on a free TCP port with `args` and connects to it.
struct RunningSim {
    explicit RunningSim(const QStringList& args) {
        process.start(kBinary, QStringList{"--tcp", "0", "--quiet"} + args);
        QString out;
        // Only the first output line is needed here, since no pseudo-terminal is requested.
        while (!out.contains(u'\n') && process.waitForReadyRead(5000))
            out += QString::fromLocal8Bit(process.readAllStandardOutput());
        const auto tcp = QRegularExpression(R"(TCP 127\.0\.0\.1:(\d+)\n)").match(out);
        // Without a port the client stays unconnected, so each test checks the socket state before
        // using it.
        if (!tcp.hasMatch()) return;
        client.connectToHost(QHostAddress::LocalHost, tcp.captured(1).toUShort());
        client.waitForConnected(3000);
    }
    ~RunningSim() {
        process.terminate();
        process.waitForFinished(5000);
    }
    QProcess process;
    QTcpSocket client;
};

TEST(SimProgram, DisplaysMoveByDefaultAndStandStillWhenSteady) {
    RunningSim moving({"--stream", "--trigger-period", "5"});
    ASSERT_EQ(moving.client.state(), QAbstractSocket::ConnectedState);
    // Unasked frames arrive on their own, so reading 8 of them needs no requests.
    const QByteArray frames = testing::readBytes(moving.client, 8 * 36);
    ASSERT_EQ(frames.size(), 8 * 36);
    QSet<Word> reds;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(wordAt(frames, 18 * i), 170);
        EXPECT_EQ(wordAt(frames, 18 * i + 14), 1) << "sent on a trigger, unasked";
        reds.insert(wordAt(frames, 18 * i + 2));
    }
    // More than one distinct red value shows that the default display moves.
    EXPECT_GT(reds.size(), 1);

    // Steady, a raw object and a fault for the second CmdGetData only.
    RunningSim steady({"--steady", "--raw", "1000,1100,900", "--fault", "noanswer@getdata#2"});
    ASSERT_EQ(steady.client.state(), QAbstractSocket::ConnectedState);
    steady.client.write(request(Command::CmdGetData) + request(Command::CmdGetData) +
                        request(Command::CmdGetData));
    const QByteArray two = testing::readBytes(steady.client, 2 * 36);
    ASSERT_EQ(two.size(), 2 * 36);
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Steady output without noise reproduces the raw object 1000, 1100, 900. Calibrated
            // equals raw in each channel.
            EXPECT_EQ(wordAt(two, 18 * i + 2 + c), 1000 + 100 * (c == 1) - 100 * (c == 2));
            EXPECT_EQ(wordAt(two, 18 * i + 9 + c), wordAt(two, 18 * i + 2 + c));
        }
    }
    EXPECT_EQ(wordAt(two, 16), 0);
    // Word 16 counts measurements: the answers carry counts 0 and 2, so the answer to measurement
    // 1, the second GetData, was lost.
    EXPECT_EQ(wordAt(two, 18 + 16), 2) << "the second measurement's answer was lost";
}

}  // namespace
}  // namespace varnek::sim
