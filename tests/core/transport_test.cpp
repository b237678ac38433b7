// The transport against the simulated sensor, over TCP loopback and over a pseudo-terminal:
// exchanges, echo checks, every way an answer can be wrong, and the one failure state.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "core/Events.h"
#include "core/Popups.h"
#include "core/SensorExchanges.h"
#include "core/Transport.h"
#include "sim/PtySensorPort.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"

namespace varnek {
namespace {

using sim::Fault;
using sim::FaultKind;

enum class Line { Tcp, Serial };

// A transport wired to a simulated sensor, with the hooks recorded.
class LinkFixture {
public:
    explicit LinkFixture(Line line) : transport(records, runFlag, popups) {
        InitWorkingWords(records);
        transport.answerTimeout = 0.3;  // the protocol's 3.0 s would only slow the suite
        transport.hooks.showLinkStatus = [this](const QString& s) { statusShown.append(s); };
        transport.hooks.showConnectionPanel = [this] { ++connectionPanelShown; };
        if (line == Line::Tcp) {
            tcp = std::make_unique<sim::TcpSensorServer>(model);
            EXPECT_TRUE(tcp->listen());
            transport.settings.InterfaceType = kInterfaceTcp;
            transport.settings.ServerName = QStringLiteral("127.0.0.1");
            transport.settings.PortNumber = tcp->port();
            transport.ConnectTcp();
        } else {
            pty = std::make_unique<sim::PtySensorPort>(model);
            EXPECT_TRUE(pty->open());
            transport.settings.InterfaceType = kInterfaceRs232;
            transport.settings.ComPort = 250;
            transport.portMap.SetEntry(250, pty->slavePath());
            transport.OpenComPort();
        }
        EXPECT_EQ(transport.OpenResult, 0) << transport.LinkStatus.toStdString();
    }

    // Sends `command` the way the senders do and waits for its echo.
    void SendAndExpectEcho(Word command, int words) {
        records.CurrentCommand() = command;
        BuildFrame(records, command);
        transport.FlushQueues();
        transport.WriteFrame();
        transport.ExpectEcho(words);
    }

    bool Failed() const { return !statusShown.isEmpty() && statusShown.last() == QLatin1String("TIMEOUT"); }

    sim::SensorModel model;
    std::unique_ptr<sim::TcpSensorServer> tcp;
    std::unique_ptr<sim::PtySensorPort> pty;
    LinkRecords records;
    Word runFlag = 1;
    ScriptedPopups popups;
    Transport transport;
    QStringList statusShown;
    int connectionPanelShown = 0;
};

class TransportTest : public ::testing::TestWithParam<Line> {};

TEST_P(TransportTest, HeaderAndRowExchangesStoreTheSensorValues) {
    LinkFixture f(GetParam());
    auto ram = f.model.ram();
    ram.header[15] = 0xBEEF;
    ram.rows[4] = {1000, 2000, 30, 1500, 40, 7};
    f.model.setRam(ram);

    BuildFrame(f.records, CmdGetHeader);
    f.transport.ExchangeFrame();
    BuildFrame(f.records, CmdGetRow, 4);
    f.transport.ExchangeFrame();

    EXPECT_EQ(f.transport.RxRemaining, 0);
    EXPECT_FALSE(f.Failed());
    EXPECT_EQ(f.records.settings[Reserved15], 0xBEEF);
    EXPECT_EQ(f.records.settings[Power], ram.header[0]);
    EXPECT_EQ(f.records.ctt.CttValues[4], (std::array<Word, 5>{1000, 2000, 30, 1500, 40}));
    EXPECT_EQ(f.records.ctt.CttGroups[4], 7);
}

TEST_P(TransportTest, EchoIsComparedOnTheGivenWords) {
    LinkFixture f(GetParam());
    f.records.LinkOk() = 0;
    f.SendAndExpectEcho(CmdSendHeader, 18);
    EXPECT_EQ(f.records.LinkOk(), 1);
    EXPECT_FALSE(f.Failed());

    // The offsets are not compared by ExpectEcho(2): another payload still passes.
    f.records.offsets = {11, 22, 33};
    f.model.pushFault({FaultKind::WrongEcho});  // command word one higher: must fail
    f.SendAndExpectEcho(CmdSendOffset, 2);
    EXPECT_EQ(f.records.LinkOk(), 0);
    EXPECT_TRUE(f.Failed());
}

TEST_P(TransportTest, EveryBrokenAnswerEndsInTheFailureState) {
    struct Case {
        const char* name;
        Fault fault;
        int rxRemainingSerial;  // what the serial read leaves (TCP: never 0 on failure)
    };
    const Case cases[] = {
        {"no answer", {FaultKind::NoAnswer}, 36},
        {"35 bytes", {FaultKind::ShortAnswer, 35}, 1},
        {"40 bytes queued", {FaultKind::LongAnswer, 40}, -4},
        {"own header reflected", {FaultKind::WrongHeader}, 0},
        {"late answer", {FaultKind::Delay, 450}, 36},
    };
    for (const Case& c : cases) {
        LinkFixture f(GetParam());
        if (GetParam() == Line::Tcp && c.fault.kind == FaultKind::LongAnswer) continue;  // below
        f.model.pushFault(c.fault);
        f.SendAndExpectEcho(CmdSendHeader, 18);
        EXPECT_TRUE(f.Failed()) << c.name;
        EXPECT_EQ(f.runFlag, 0) << c.name;
        EXPECT_EQ(f.records.LinkOk(), 0) << c.name;
        EXPECT_EQ(f.connectionPanelShown, 1) << c.name;
        if (GetParam() == Line::Serial && c.fault.kind != FaultKind::WrongHeader) {
            EXPECT_EQ(f.transport.RxRemaining, c.rxRemainingSerial) << c.name;
        }
        // The link recovers with the next exchange.
        f.statusShown.clear();
        DelayWithEvents(0.3);  // a late answer arrives and must not disturb the next exchange
        BuildFrame(f.records, CmdGetHeader);
        f.transport.ExchangeFrame();
        EXPECT_FALSE(f.Failed()) << c.name << ": next exchange";
    }
}

TEST_P(TransportTest, LiveExchangeLeavesDecodingToTheCaller) {
    LinkFixture f(GetParam());
    f.model.setObjectColour({2000, 1500, 800});
    BuildFrame(f.records, CmdGetData);
    f.transport.ExchangeLiveFrame();
    ASSERT_EQ(f.transport.RxRemaining, 0);
    DecodeLiveFrame(f.records);
    CopyLiveData(f.records);
    EXPECT_EQ(f.records.image[204], kAnswerHeader);
    EXPECT_EQ(f.records.live.Red, 2000);
    EXPECT_EQ(f.records.live.Blue, 800);
}

// The frame that switches a triggered stream off awaits no answer. Written while an answer is
// awaited (the recorder panel closed during a recording), it leaves that wait alone: the wait
// ends on the answer it awaited, whole; over the serial line the flush before that frame
// keeps the part of the answer already queued.
TEST_P(TransportTest, FrameWithoutAnswerWrittenDuringAWaitLeavesItAlone) {
    const bool tcp = GetParam() == Line::Tcp;
    LinkFixture f(GetParam());
    if (tcp) {
        f.model.pushFault({FaultKind::Delay, 100});
    } else {
        // 9600 baud, paced: the answer trickles in over 37 ms.
        f.model.setBaudIndex(0);
        f.pty->setPaced(true);
        f.transport.settings.BaudIndex = 0;
        f.transport.OpenComPort();
    }
    QByteArray answer;
    QObject::connect(f.tcp ? static_cast<sim::SensorEndpoint*>(f.tcp.get()) : f.pty.get(),
                     &sim::SensorEndpoint::answerSent, [&answer](const QByteArray& bytes) {
                         if (answer.isEmpty()) answer = bytes;
                     });
    // Once the request is in (TCP) or part of the answer has arrived (serial), from inside the
    // wait, as a callback runs there.
    bool written = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        const qint64 queued = tcp ? 0 : f.transport.SerialBytesQueued();
        if (tcp ? f.model.receivedCommands().isEmpty() : queued == 0 || queued >= kFrameBytes)
            return;
        during.stop();
        written = true;
        StopTriggeredStream(f.records, f.transport);
    });
    f.model.setObjectColour({2000, 1500, 800});
    BuildFrame(f.records, CmdGetData);
    f.model.clearReceived();
    during.start(1);
    f.transport.ExchangeLiveFrame();

    ASSERT_TRUE(written);
    EXPECT_EQ(f.transport.RxRemaining, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.records.RxFrame.data()), kFrameBytes),
              answer);
    EXPECT_EQ(f.model.receivedCommands(), QList<Word>({CmdGetData, CmdTrigRec}));
}

INSTANTIATE_TEST_SUITE_P(Lines, TransportTest, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) { return info.param == Line::Tcp ? "Tcp" : "Serial"; });

TEST(TransportTcp, SurplusAndUnsolicitedBytesAreDropped) {
    LinkFixture f(Line::Tcp);
    // An over-long answer: 36 bytes complete the exchange, the surplus is dropped.
    f.model.pushFault({FaultKind::LongAnswer, 40});
    f.SendAndExpectEcho(CmdSendHeader, 18);
    EXPECT_EQ(f.records.LinkOk(), 1);

    // Frames the sensor sends on its own while no exchange waits are read and dropped.
    f.model.setTriggeredStreaming(true);
    f.tcp->setTriggerPeriodMs(10);
    BuildFrame(f.records, CmdTrigRec, 1);
    f.transport.WriteFrame(false);
    DelayWithEvents(0.1);
    BuildFrame(f.records, CmdTrigRec, 0);
    f.transport.WriteFrame(false);
    DelayWithEvents(0.05);
    BuildFrame(f.records, CmdGetHeader);
    f.transport.ExchangeFrame();
    EXPECT_FALSE(f.Failed());
    EXPECT_EQ(f.records.image[1], CmdGetHeader);
}

// Frames that the sensor sends by itself (the triggered stream) may arrive in one piece. The
// socket announces only bytes that arrive later, so arming the receive for the next frame takes
// what is already buffered at once.
TEST(TransportTcp, ArmingTheReceiveTakesAFrameAlreadyBuffered) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    LinkRecords records;
    Word runFlag = 1;
    ScriptedPopups popups;
    Transport t(records, runFlag, popups);
    t.settings.InterfaceType = kInterfaceTcp;
    t.settings.ServerName = QStringLiteral("127.0.0.1");
    t.settings.PortNumber = server.serverPort();
    t.ConnectTcp();
    ASSERT_EQ(t.OpenResult, 0);
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(2000));
    QTcpSocket* sensor = server.nextPendingConnection();

    QByteArray twoFrames;
    for (int i = 0; i < 2 * kFrameBytes; ++i) twoFrames += static_cast<char>(i);
    const auto received = [&records] {
        return QByteArray(reinterpret_cast<const char*>(records.RxFrame.data()), kFrameBytes);
    };
    t.ArmTcpReceive();
    EXPECT_EQ(t.RxRemaining, kFrameBytes);  // nothing has arrived yet
    sensor->write(twoFrames);  // one write
    sensor->flush();
    const double deadline = Timer() + 2.0;
    while (t.RxRemaining > 0 && Timer() < deadline) WaitForEvents(std::chrono::milliseconds(50));
    ASSERT_EQ(t.RxRemaining, 0);
    EXPECT_EQ(received(), twoFrames.left(kFrameBytes));

    t.ArmTcpReceive();  // no event in between
    EXPECT_EQ(t.RxRemaining, 0);
    EXPECT_EQ(received(), twoFrames.mid(kFrameBytes));
    t.ArmTcpReceive();
    EXPECT_EQ(t.RxRemaining, kFrameBytes);
}

TEST(TransportTcp, ServerClosingTheConnectionIsReported) {
    LinkFixture f(Line::Tcp);
    ASSERT_EQ(f.transport.TcpConnected, 1);
    f.tcp->disconnectClient();
    for (int i = 0; i < 50 && f.transport.TcpConnected; ++i) WaitForEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(f.transport.TcpConnected, 0);
    EXPECT_EQ(f.transport.TcpHandle, 0);
    ASSERT_EQ(f.popups.messages().size(), 1);
    EXPECT_EQ(f.popups.messages()[0].title, QStringLiteral("TCP Client"));
    EXPECT_EQ(f.popups.messages()[0].text, QStringLiteral("Server has closed connection!"));
    // Later exchanges time out.
    BuildFrame(f.records, CmdGetHeader);
    f.transport.ExchangeFrame();
    EXPECT_TRUE(f.Failed());
}

TEST(TransportTcp, ConnectFailuresShowTheirTexts) {
    LinkRecords records;
    Word runFlag = 0;
    ScriptedPopups popups;
    Transport t(records, runFlag, popups);
    t.settings.InterfaceType = kInterfaceTcp;

    QTcpServer probe;  // a port that is certainly closed: bound once, then released
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    struct Case {
        QString server;
        int port;
        const char* text;
    } const cases[] = {
        {QStringLiteral("127.0.0.1"), closedPort, "UnableToEstablishConnection"},
        {QString(), 5000, "InvalidParameter"},
        {QStringLiteral("127.0.0.1"), 70000, "InvalidParameter"},
    };
    for (const Case& c : cases) {
        t.settings.ServerName = c.server;
        t.settings.PortNumber = c.port;
        t.ConnectTcp();
        EXPECT_LT(t.OpenResult, 0) << c.text;
        EXPECT_EQ(t.TcpConnected, 0);
        EXPECT_EQ(t.LinkStatus, QString::fromLatin1(c.text));
    }
    EXPECT_EQ(popups.waitCursorChanges, (QList<bool>{true, false}));
}

TEST(TransportSerial, BaudIndexOutsideTheTableOpensAt19200) {
    for (Word baudIndex : {Word{7}, Word{1}}) {
        LinkFixture f(Line::Serial);  // the simulated sensor listens at 19200 and checks the rate
        f.transport.settings.BaudIndex = baudIndex;
        f.transport.OpenComPort();
        BuildFrame(f.records, CmdGetHeader);
        f.transport.ExchangeFrame();
        EXPECT_FALSE(f.Failed()) << baudIndex;
    }
    LinkFixture f(Line::Serial);
    f.transport.settings.BaudIndex = 4;  // 115200: the sensor does not understand it
    f.transport.OpenComPort();
    BuildFrame(f.records, CmdGetHeader);
    f.transport.ExchangeFrame();
    EXPECT_TRUE(f.Failed());
}

TEST(TransportSerial, PortKeepsReceivingAfterABurstBeyondItsInputQueue) {
    LinkFixture f(Line::Serial);
    // While no exchange waits, the sensor sends 1100 bytes (an answer nobody awaits, padded
    // like a stream left running): more than the 1024-byte input queue holds.
    bool burstSent = false;
    QObject::connect(f.pty.get(), &sim::PtySensorPort::answerSent, [&burstSent] { burstSent = true; });
    f.model.pushFault({FaultKind::LongAnswer, 1100});
    BuildFrame(f.records, CmdGetHeader);
    f.transport.WriteFrame(false);
    const double deadline = Timer() + 2.0;
    while (!burstSent && Timer() < deadline) WaitForEvents(std::chrono::milliseconds(50));
    ASSERT_TRUE(burstSent);
    // The program idles for a moment, handling events, with the surplus waiting on the line.
    DelayWithEvents(0.1);
    EXPECT_EQ(f.transport.SerialBytesQueued(), kFrameBufferBytes);  // the queue holds 1024, no more

    // Each exchange flushes the queue first; afterwards the port must hear the sensor again.
    BuildFrame(f.records, CmdGetHeader);
    f.transport.ExchangeFrame();
    EXPECT_EQ(f.transport.RxRemaining, 0);
    EXPECT_FALSE(f.Failed());
    f.SendAndExpectEcho(CmdSendHeader, 18);
    EXPECT_EQ(f.records.LinkOk(), 1);
}

TEST(TransportSerial, OpenErrorsShowTheirTexts) {
    LinkRecords records;
    Word runFlag = 1;
    ScriptedPopups popups;
    Transport t(records, runFlag, popups);
    t.settings.ComPort = 0;
    t.OpenComPort();
    EXPECT_EQ(t.OpenResult, -2);
    EXPECT_EQ(t.LinkStatus, QStringLiteral("Invalid port number"));
    EXPECT_EQ(runFlag, 0);
    t.portMap.SetEntry(9, QStringLiteral("/dev/no-such-serial-device"));
    t.settings.ComPort = 9;
    t.OpenComPort();
    EXPECT_EQ(t.LinkStatus, QStringLiteral("No serial port found"));
}

// The other tests shorten the answer time-out; here the protocol's own values are pinned, and
// one exchange with a silent sensor runs at full length.
TEST(TransportTimeOuts, TheProtocolsOwnValues) {
    EXPECT_EQ(timeouts::kLoopPause.count(), 10);
    EXPECT_EQ(timeouts::kStopTriggerSettle.count(), 100);
    EXPECT_EQ(timeouts::kEepromWrite.count(), 500);
    LinkRecords records;
    Word runFlag = 0;
    ScriptedPopups popups;
    const Transport fresh(records, runFlag, popups);
    EXPECT_EQ(fresh.answerTimeout, 3.0);
    EXPECT_EQ(fresh.identifyTcpTimeout, 5.0);
    EXPECT_EQ(fresh.tcpConnectTimeout, 5.0);

    LinkFixture f(Line::Serial);
    f.transport.answerTimeout = fresh.answerTimeout;
    f.model.pushFault({FaultKind::NoAnswer});
    BuildFrame(f.records, CmdGetHeader);
    const double t0 = Timer();
    f.transport.ExchangeFrame();
    const double waited = Timer() - t0;
    EXPECT_TRUE(f.Failed());
    EXPECT_GE(waited, 3.0);
    EXPECT_LT(waited, 3.5);
}

TEST(TransportTexts, ErrorCodesMapToTheirTexts) {
    const std::pair<int, const char*> com[] = {
        {-1, "Unknown system error"}, {-2, "Invalid port number"}, {-3, "Port is not open"},
        {-4, "Unknown I/0 error"}, {-5, "RS-232 error!"}, {-6, "No serial port found"},
        {-7, "Cannot open port"}, {-99, "Timeout"}, {-8, "RS-232 error!"}};
    for (auto [code, text] : com) EXPECT_EQ(Transport::ComErrorText(code), QString::fromLatin1(text));
    const std::pair<int, const char*> tcp[] = {
        {-1, "UnableToRegisterService"}, {-11, "TimeOutError "}, {-12, "NoConnectionEstablished "},
        {-17, "NetworkSubsystemNotReady "}, {-20, "InfoNotAvailable"}, {-21, "Connection to server failed"},
        {0, "Connection to server failed"}};
    for (auto [code, text] : tcp) EXPECT_EQ(Transport::TcpErrorText(code), QString::fromLatin1(text));
    EXPECT_EQ(Transport::BaudRate(0), 9600);
    EXPECT_EQ(Transport::BaudRate(4), 115200);
    EXPECT_EQ(Transport::BaudRate(7), 19200);
}

}  // namespace
}  // namespace varnek
