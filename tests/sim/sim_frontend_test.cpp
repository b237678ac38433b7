// The simulated sensor's front ends, driven in-process the way the program drives them: a
// QTcpSocket against the TCP server and a QSerialPort on the pseudo-terminal.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>

#include "SimTestSupport.h"
#include "sim/PtySensorPort.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"

namespace varnek::sim {
namespace {

using testing::readBytes;

// Expected reply to CmdGetId: the model's ID text padded with zero bytes to kIdBytes.
QByteArray idAnswer(const SensorModel& m) {
    QByteArray id = m.idText();
    id.append(kIdBytes - id.size(), '\0');
    return id;
}

class SimTcp : public ::testing::Test {
protected:
    // Every test starts with the server listening; a failing listen aborts the test with the
    // server's error text.
    void SetUp() override { ASSERT_TRUE(server.listen()) << server.errorString().toStdString(); }

    // A connected client; the server has taken it on when this returns.
    std::unique_ptr<QTcpSocket> connectClient() {
        auto s = std::make_unique<QTcpSocket>();
        // The spy exists before the connect, and a signal already counted is accepted without
        // waiting, so the acceptance cannot be missed.
        QSignalSpy accepted(&server, &TcpSensorServer::clientConnected);
        s->connectToHost(QHostAddress::LocalHost, server.port());
        EXPECT_TRUE(s->waitForConnected(3000));
        EXPECT_TRUE(accepted.count() > 0 || accepted.wait(3000));
        return s;
    }

    SensorModel model;
    // Declared after model, so the model it is given is built before the server and outlives it.
    TcpSensorServer server{model};
};

TEST_F(SimTcp, AnswersEachFrameInOrderWhetherJoinedOrSplit) {
    auto client = connectClient();
    // Two requests go out in one write. Each answer is 36 bytes, i.e. 18 two-byte words, so 72
    // bytes are expected back.
    client->write(request(Command::CmdGetId) + request(Command::CmdGetRow, {1}));
    const QByteArray two = readBytes(*client, 72);
    ASSERT_EQ(two.size(), 72);
    EXPECT_EQ(two.left(36), idAnswer(model));
    EXPECT_EQ(toWords(two.mid(36)), (FrameWords{170, 4, 1, 1904, 1428, 80, 1433, 200, 1}));

    const QByteArray header = request(Command::CmdGetHeader);
    // The header request is sent as 20 bytes, then events run for 20 ms, then the rest follows, so
    // the server first sees a partial frame.
    client->write(header.left(20));
    client->flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    client->write(header.mid(20));
    const QByteArray one = readBytes(*client, 36);
    EXPECT_EQ(wordAt(one, 1), 3);
    // Command codes in arrival order: 7 for CmdGetId, 4 for CmdGetRow, 3 for CmdGetHeader.
    EXPECT_EQ(model.receivedCommands(), (QList<Word>{7, 4, 3}));
}

TEST_F(SimTcp, DelayedAnswerComesLateAndKeepsItsPlace) {
    auto client = connectClient();
    // The 150 ms delay fault makes the first answer late; word 1 of the second frame is still 3
    // from CmdGetHeader, so the order holds.
    model.pushFault({FaultKind::Delay, 150});
    QElapsedTimer clock;
    clock.start();
    client->write(request(Command::CmdGetId) + request(Command::CmdGetHeader));
    const QByteArray got = readBytes(*client, 72);
    EXPECT_GE(clock.elapsed(), 150);
    ASSERT_EQ(got.size(), 72);
    EXPECT_EQ(got.left(36), idAnswer(model));
    EXPECT_EQ(wordAt(got, 18 + 1), 3);
}

TEST_F(SimTcp, DisconnectFaultClosesTheConnectionAndAReconnectWorks) {
    auto client = connectClient();
    model.pushFault({FaultKind::Disconnect});
    QSignalSpy closed(client.get(), &QTcpSocket::disconnected);
    client->write(request(Command::CmdGetId));
    ASSERT_TRUE(closed.wait(3000));
    // No answer bytes arrive before the close, and the server reports that it holds no client.
    EXPECT_TRUE(client->readAll().isEmpty());
    EXPECT_FALSE(server.hasClient());

    auto again = connectClient();
    again->write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(*again, 36), idAnswer(model));
}

TEST_F(SimTcp, NewClientReplacesTheOldOne) {
    auto first = connectClient();
    QSignalSpy firstClosed(first.get(), &QTcpSocket::disconnected);
    auto second = connectClient();
    // Connecting a second client closes the first one.
    EXPECT_TRUE(firstClosed.count() > 0 || firstClosed.wait(3000));
    second->write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(*second, 36), idAnswer(model));
}

TEST_F(SimTcp, TriggeredStreamSendsDataFramesUntilSwitchedOff) {
    server.setTriggerPeriodMs(15);
    auto client = connectClient();
    // Argument 1 switches the triggered stream on; each data frame carries TriggerState in word 14
    // and a counter in word 16.
    client->write(request(Command::CmdTrigRec, {1}));
    const QByteArray frames = readBytes(*client, 3 * 36);
    ASSERT_EQ(frames.size(), 3 * 36);
    for (int i = 0; i < 3; ++i) {
        const FrameWords w = toWords(frames.mid(36 * i, 36));
        EXPECT_EQ(w[0], 170);
        EXPECT_EQ(w[14], 1) << "TriggerState";
        if (i > 0) {
            EXPECT_EQ(w[16], toWords(frames.mid(36 * (i - 1), 36))[16] + 1)
                << "one measurement each";
        }
    }

    // Off: frames already under way may still come, then the polled answer, then nothing.
    QSignalSpy received(&server, &TcpSensorServer::frameReceived);
    // Switching off and polling share one write. Frames with TriggerState 1 are skipped until the
    // polled answer, which has it at 0.
    client->write(request(Command::CmdTrigRec, {0}) + request(Command::CmdGetData));
    for (;;) {
        const QByteArray f = readBytes(*client, 36);
        ASSERT_EQ(f.size(), 36);
        if (toWords(f)[14] == 0) break;  // the answer to CmdGetData
    }
    EXPECT_FALSE(model.triggeredStreaming());
    QSignalSpy more(client.get(), &QTcpSocket::readyRead);
    // Five trigger periods, 75 ms, pass without any further byte.
    EXPECT_FALSE(more.wait(5 * 15));
    // CmdTrigRec is recorded as 50 both times and CmdGetData as 5.
    EXPECT_EQ(model.receivedCommands(), (QList<Word>{50, 50, 5}));
}

TEST_F(SimTcp, ScriptedTriggerEventsGoOutInOneWriteEachBetweenTheAnswers) {
    server.setTriggerPeriodMs(0);  // trigger events only when the test fires them
    auto client = connectClient();
    QSignalSpy handled(&server, &TcpSensorServer::frameReceived);
    client->write(request(Command::CmdTrigRec, {1}));
    // The switch-on must be handled before events are queued, or triggerNow would find the stream
    // off.
    ASSERT_TRUE(handled.wait(3000));
    model.pushTriggerEvent({TriggerKind::Together});
    model.pushTriggerEvent({TriggerKind::ForeignHeader});

    QSignalSpy sent(&server, &TcpSensorServer::answerSent);
    server.triggerNow();
    client->write(request(Command::CmdGetRow, {2}));
    ASSERT_TRUE(handled.wait(3000));
    server.triggerNow();
    // The first Together trigger yields two data frames, then comes the row answer (command 4),
    // then the ForeignHeader frame whose first word is 85.
    const QByteArray got = readBytes(*client, 4 * 36);
    ASSERT_EQ(got.size(), 4 * 36);
    const Word firstWords[] = {170, 170, 170, 85};
    const Word commands[] = {5, 5, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wordAt(got, 18 * i), firstWords[i]) << i;
        EXPECT_EQ(wordAt(got, 18 * i + 1), commands[i]) << i;
    }
    ASSERT_EQ(sent.count(), 3);
    // Three writes were made: the Together pair as one 72-byte write, the row answer, and the
    // foreign frame.
    EXPECT_EQ(sent[0][0].toByteArray().size(), 72) << "two frames in one write";
    EXPECT_EQ(sent[1][0].toByteArray(), got.mid(72, 36));
}

TEST_F(SimTcp, GarbageGoesOutUnaskedAndLeavesTheAnswersIntact) {
    auto client = connectClient();
    SensorModel twin;  // same seed: the same garbage
    server.sendGarbage(1100);
    EXPECT_EQ(readBytes(*client, 1100), twin.garbage(1100));
    client->write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(*client, 36), idAnswer(model));

    // twin has also produced 1100 bytes, so both generators stay in step and the bursts must
    // continue the same sequence.
    server.setGarbageBursts(50, 5);
    EXPECT_EQ(readBytes(*client, 150), twin.garbage(150));
    // Bursts are switched off so none are still arriving when the fixture is torn down.
    server.setGarbageBursts(0, 0);
}

// ----- pseudo-terminal ----------------------------------------------------------------

class SimPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.open()) << pty.errorString().toStdString();
        // The QSerialPort opens the slave side of the pseudo-terminal the sensor serves.
        port.setPortName(pty.slavePath());
    }

    bool openAt(int baud) {
        // The baud rate is set before opening so the port opens at that rate.
        port.setBaudRate(baud);
        return port.open(QIODevice::ReadWrite);
    }

    // Writes a request and waits until the sensor has handled it.
    void deliver(const QByteArray& req) {
        // The spy is made before the write so a fast reply cannot slip past it; the wait fails the
        // test after three seconds.
        QSignalSpy handled(&pty, &PtySensorPort::frameReceived);
        port.write(req);
        ASSERT_TRUE(handled.wait(3000));
    }

    SensorModel model;
    PtySensorPort pty{model};
    QSerialPort port;
};

TEST_F(SimPty, SerialPortExchangesFramesAndSurvivesClosingAndReopening) {
    ASSERT_TRUE(openAt(19200)) << port.errorString().toStdString();
    port.write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(port, 36), idAnswer(model));

    port.close();
    ASSERT_TRUE(openAt(19200));
    port.write(request(Command::CmdGetRow, {2}));
    // Word 2 echoes the requested row 2.
    EXPECT_EQ(toWords(readBytes(port, 36)), (FrameWords{170, 4, 2, 800, 1200, 80, 1200, 200, 2}));
}

TEST_F(SimPty, AnswersOnlyAtTheSensorsBaudRateWhichCmdSetBaudrateChanges) {
    // Index 1 is the sensor's 19200 baud, but the port opens at 9600, so the request below arrives
    // garbled and gets no answer.
    ASSERT_EQ(model.baudIndex(), 1);
    ASSERT_TRUE(openAt(9600));
    QSignalSpy answers(&pty, &PtySensorPort::answerSent);
    EXPECT_EQ(pty.lineBaudRate(), 9600);
    deliver(request(Command::CmdGetId));
    EXPECT_EQ(answers.count(), 0);
    EXPECT_TRUE(model.received().constLast().garbled);

    ASSERT_TRUE(port.setBaudRate(19200));
    QByteArray setBaud = request(Command::CmdSetBaudrate, {4});
    port.write(setBaud);
    // The expected echo is the request itself with word 0 replaced by the answer header.
    putWord(setBaud, 0, kAnswerHeader);
    // The echo still comes at 19200, and only then does the model switch to index 4, the 115200
    // used below.
    EXPECT_EQ(readBytes(port, 36), setBaud);  // the echo still at the old rate
    EXPECT_EQ(model.baudIndex(), 4);

    // The frame sent at 19200 is not understood, so the answer count stays at the one echo.
    deliver(request(Command::CmdGetId));  // still at 19200: not understood
    EXPECT_EQ(answers.count(), 1);

    ASSERT_TRUE(port.setBaudRate(115200));
    port.write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(port, 36), idAnswer(model));

    // With the baud check off, a request at 9600 is answered again.
    pty.setCheckBaud(false);
    ASSERT_TRUE(port.setBaudRate(9600));
    port.write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(port, 36), idAnswer(model));
}

TEST_F(SimPty, TriggeredStreamWithScriptedEventsReachesTheSerialPort) {
    pty.setTriggerPeriodMs(10);
    ASSERT_TRUE(openAt(19200));
    // Frame, Together and ForeignHeader yield four frames, the last with first word 85; the
    // counter in word 16 starts at 0.
    model.pushTriggerEvent({TriggerKind::Frame});
    model.pushTriggerEvent({TriggerKind::Together});
    model.pushTriggerEvent({TriggerKind::ForeignHeader});
    QSignalSpy sent(&pty, &PtySensorPort::answerSent);
    port.write(request(Command::CmdTrigRec, {1}));
    const QByteArray got = readBytes(port, 4 * 36);
    ASSERT_EQ(got.size(), 4 * 36);
    const Word firstWords[] = {170, 170, 170, 85};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wordAt(got, 18 * i), firstWords[i]) << i;
        EXPECT_EQ(wordAt(got, 18 * i + 14), 1) << "TriggerState";
        EXPECT_EQ(wordAt(got, 18 * i + 16), i) << "one measurement each";
    }
    ASSERT_GE(sent.count(), 3);
    // The second write holds the Together pair, 72 bytes.
    EXPECT_EQ(sent[1][0].toByteArray().size(), 72);
    deliver(request(Command::CmdTrigRec, {0}));
    EXPECT_FALSE(model.triggeredStreaming());
}

TEST_F(SimPty, PacedAnswersTakeTheWireTimeOfBothFrames) {
    model.setBaudIndex(0);  // 9600 baud: 36 bytes take 37.5 ms each way
    pty.setPaced(true);
    ASSERT_TRUE(openAt(9600));
    QElapsedTimer clock;
    clock.start();
    port.write(request(Command::CmdGetId));
    EXPECT_EQ(readBytes(port, 36), idAnswer(model));
    // Two 37.5 ms transfers make 75 ms; the bound of 74 leaves a millisecond of slack.
    EXPECT_GE(clock.elapsed(), 74);
}

}  // namespace
}  // namespace varnek::sim
