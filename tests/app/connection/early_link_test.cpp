// The program's own start opens the link before its panels are built and stops a running
// stream at once (App::LinkStart::BeforePanels), so that the sensor's pause after the stop
// passes while the windows are built. On the wire and on the screen the start is the same as
// one that opens the link with its first connection attempt.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QThread>
#include <memory>
#include <vector>

#include "AppHarness.h"
#include "app/Startup.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "core/Events.h"
#include "core/SensorExchanges.h"
#include "core/Trace.h"

namespace varnek::apptest {
namespace {

// What the operator and the sensor see of one start.
struct Outcome {
    QStringList statuses;
    QList<bool> settingsPanelShown;
    QList<Word> commands;
    QString failureReason;
    bool failure = false;
    QStringList messages;
    QList<bool> waitCursorChanges;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "statuses " << o.statuses.join(QLatin1Char('|')).toStdString() << "; commands";
    for (Word c : o.commands) os << ' ' << c;
    return os << "; reason " << o.failureReason.toStdString() << "; failure " << o.failure
              << "; messages " << o.messages.join(QLatin1Char('|')).toStdString() << "; cursor changes "
              << o.waitCursorChanges.size();
}

// The sensor's line: a TCP server or the pseudo-terminal (reached as COM port kSimComPort
// through "ComPorts.cfg", which the program reads before its panels exist).
void PrepareLine(AppHarness& h, Line line) {
    h.PrepareSensor(line);
    if (line == Line::Serial)
        h.writeFile("ComPorts.cfg", QByteArray::number(kSimComPort) + "=" + h.pty->slavePath().toUtf8() + "\n");
}

// StartProgram on the program the harness holds now, seen from outside.
Outcome Observe(AppHarness& h) {
    h.popups.shown.clear();
    h.popups.waitCursorChanges.clear();
    StartProgram(*h.app);
    Outcome o;
    for (const StatusShown& s : h.statusShown) {
        o.statuses << s.text;
        o.settingsPanelShown << s.settingsPanelShown;
    }
    o.commands = h.commands();
    o.failureReason = h.app->INTERFACEP->failureReason->text();
    o.failure = h.InFailureState();
    for (const auto& m : h.popups.messages()) o.messages << m.text;
    o.waitCursorChanges = h.popups.waitCursorChanges;
    return o;
}

// A fresh program that opens its link as `linkStart` says, started.
Outcome StartWith(AppHarness& h, App::LinkStart linkStart) {
    h.MakeApp(linkStart);
    return Observe(h);
}

enum class Case { Answers, NoIdAnswer, NoParameterAnswer };

class EarlyLinkTest : public ::testing::TestWithParam<std::tuple<Line, Case>> {};

TEST_P(EarlyLinkTest, StopGoesOutBeforeThePanelsAndTheStartLooksTheSame) {
    const auto [line, kase] = GetParam();
    AppHarness h;
    PrepareLine(h, line);
    h.model.setIdText("VARNEK CS-1 SN 4711");
    if (kase == Case::NoIdAnswer) h.model.setFaultForCommand(CmdGetId, {sim::FaultKind::NoAnswer});
    if (kase == Case::NoParameterAnswer) h.model.setFaultForCommand(CmdGetHeader, {sim::FaultKind::NoAnswer});

    const Outcome later = StartWith(h, App::LinkStart::FirstAttempt);
    h.model.clearReceived();

    // Built with the early link: the stop of a running stream is on the wire before anything
    // is shown, and nothing else is.
    h.MakeApp(App::LinkStart::BeforePanels);
    for (int i = 0; i < 50 && h.model.received().isEmpty(); ++i) WaitForEvents(std::chrono::milliseconds(2));
    ASSERT_EQ(h.commands(), QList<Word>{CmdTrigRec});
    EXPECT_EQ(h.model.received()[0].word(2), 0);
    EXPECT_TRUE(h.app->DATAP->status->text().isEmpty());
    const Outcome early = Observe(h);

    EXPECT_EQ(early, later);
    ASSERT_GE(h.model.received().size(), 2);
    EXPECT_EQ(h.model.received()[0].word(2), 0);
    if (kase == Case::Answers) EXPECT_TRUE(h.StatusIs(QStringLiteral("VARNEK CS-1 SN 4711")));
    else EXPECT_TRUE(h.InFailureState());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Line, Case>>& info) {
    const Line line = std::get<0>(info.param);
    const Case kase = std::get<1>(info.param);
    return std::string(line == Line::Tcp ? "Tcp" : "Serial") +
           (kase == Case::Answers ? "Answers" : kase == Case::NoIdAnswer ? "NoIdAnswer" : "NoParameterAnswer");
}

INSTANTIATE_TEST_SUITE_P(Lines, EarlyLinkTest,
                         ::testing::Combine(::testing::Values(Line::Tcp, Line::Serial),
                                            ::testing::Values(Case::Answers, Case::NoIdAnswer,
                                                              Case::NoParameterAnswer)),
                         CaseName);

// A simulated sensor in a thread of its own, so that it takes each frame as it arrives, also
// while the program builds its panels without handling events.
class SensorInItsThread {
public:
    explicit SensorInItsThread(Line line) {
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
        Run([this, line] {
            model_ = std::make_unique<sim::SensorModel>();
            model_->setIdText("VARNEK CS-1 SN 4711");
            if (line == Line::Tcp) {
                tcp_ = std::make_unique<sim::TcpSensorServer>(*model_);
                ok_ = tcp_->listen();
                port_ = tcp_->port();
            } else {
                pty_ = std::make_unique<sim::PtySensorPort>(*model_);
                ok_ = pty_->open();
                device_ = pty_->slavePath();
            }
        });
    }
    ~SensorInItsThread() {
        Run([this] {
            tcp_.reset();
            pty_.reset();
            model_.reset();
        });
        thread_.quit();
        thread_.wait();
        delete context_;
    }
    bool ok() const { return ok_; }
    quint16 port() const { return port_; }
    QString device() const { return device_; }
    QList<sim::ReceivedFrame> received() {
        QList<sim::ReceivedFrame> out;
        Run([this, &out] { out = model_->received(); });
        return out;
    }

private:
    template <class F>
    void Run(F&& f) {
        QMetaObject::invokeMethod(context_, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    QThread thread_;
    QObject* context_ = nullptr;
    std::unique_ptr<sim::SensorModel> model_;
    std::unique_ptr<sim::TcpSensorServer> tcp_;
    std::unique_ptr<sim::PtySensorPort> pty_;
    bool ok_ = false;
    quint16 port_ = 0;
    QString device_;
};

class EarlyLinkPauseTest : public ::testing::TestWithParam<Line> {};

// When the program wrote each frame (Timer()), as the transport reports its writes.
class WriteTimes : public TraceSink {
public:
    void Trace(const TraceEvent& e) override {
        if (e.kind == TraceKind::Sent) sent.push_back({e.command, Timer()});
    }
    struct Write {
        Word command;
        double at;
    };
    std::vector<Write> sent;
};

// The sensor's thread may take a frame some milliseconds late on a busy machine (one frame
// later than the next: a pseudo-terminal's first read while the panels are built beside it was
// seen 5.6 ms late with other tests running); the program's own write times hold the pause
// exactly. A stop held back and sent with CmdGetId would still arrive well inside the slack.
constexpr double kSensorWakeSlack = 0.015;

// However long the panels take to build, CmdGetId goes out no sooner than the pause after
// the stop: on the program's clock where it writes them, and on the sensor's where it reads them.
TEST_P(EarlyLinkPauseTest, IdRequestComesTheFullPauseAfterTheStop) {
    SensorInItsThread sensor(GetParam());
    ASSERT_TRUE(sensor.ok());
    AppHarness h;
    if (GetParam() == Line::Tcp) {
        h.writeFile("ComSettings.cfg", "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(sensor.port()) + "\r\n");
    } else {
        h.writeFile("ComPorts.cfg", QByteArray::number(kSimComPort) + "=" + sensor.device().toUtf8() + "\n");
        h.writeFile("ComSettings.cfg", "0\r\n" + QByteArray::number(kSimComPort) + "\r\n1\r\n\r\n\r\n");
    }
    h.MakeApp(App::LinkStart::BeforePanels);
    const double stopWritten = h.app->connection.early.stopSentAt;
    ASSERT_GT(stopWritten, 0);
    WriteTimes writes;
    h.app->transport.SetTraceSink(&writes);
    StartProgram(*h.app);
    EXPECT_TRUE(h.StatusIs(QStringLiteral("VARNEK CS-1 SN 4711")));
    ASSERT_FALSE(writes.sent.empty());
    EXPECT_EQ(writes.sent[0].command, CmdGetId);  // the stop went out before
    EXPECT_GE(writes.sent[0].at - stopWritten, 0.1);

    const QList<sim::ReceivedFrame> rx = sensor.received();
    ASSERT_GE(rx.size(), 3);
    EXPECT_EQ(rx[0].command(), CmdTrigRec);
    EXPECT_EQ(rx[0].word(2), 0);
    EXPECT_EQ(rx[1].command(), CmdGetId);
    EXPECT_EQ(rx[2].command(), CmdGetHeader);
    EXPECT_GE(rx[1].time - rx[0].time, 0.1 - kSensorWakeSlack);

    // A stop sent just before the identification: the whole pause is waited out.
    writes.sent.clear();
    StopTriggeredStream(h.app->link, h.app->transport);
    const double stopAt = Timer();
    QByteArray id;
    EXPECT_TRUE(ReadSensorId(h.app->link, h.app->transport, &id, stopAt));
    h.app->transport.SetTraceSink(nullptr);
    ASSERT_EQ(writes.sent.size(), 2u);
    EXPECT_EQ(writes.sent[1].command, CmdGetId);
    EXPECT_GE(writes.sent[1].at - stopAt, 0.1);
    const QList<sim::ReceivedFrame> again = sensor.received().mid(rx.size());
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].command(), CmdTrigRec);
    EXPECT_EQ(again[1].command(), CmdGetId);
    EXPECT_GE(again[1].time - again[0].time, 0.1 - kSensorWakeSlack);
}

INSTANTIATE_TEST_SUITE_P(Lines, EarlyLinkPauseTest, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) { return info.param == Line::Tcp ? "Tcp" : "Serial"; });

// A line that cannot be opened is reported once, by the first attempt, as it is without the
// early link: the same status texts, reason and failure state.
TEST(EarlyLink, AServerThatRefusesIsReportedAsWithoutIt) {
    AppHarness h;
    quint16 port = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        port = gone.serverPort();
    }
    h.writeFile("ComSettings.cfg", "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(port) + "\r\n");
    const Outcome later = StartWith(h, App::LinkStart::FirstAttempt);
    const Outcome early = StartWith(h, App::LinkStart::BeforePanels);
    EXPECT_EQ(early, later);
    EXPECT_TRUE(early.failure);
    EXPECT_EQ(early.statuses.size(), 3) << early;  // TRY, the error, TIMEOUT
    EXPECT_TRUE(early.failureReason.contains(QString::number(port))) << early;
}

TEST(EarlyLink, ASerialPortWithoutItsDeviceIsReportedAsWithoutIt) {
    AppHarness h;
    h.writeFile("ComPorts.cfg", QByteArray::number(kSimComPort) + "=" + h.path("no-such-device").toUtf8() + "\n");
    h.writeFile("ComSettings.cfg", "0\r\n" + QByteArray::number(kSimComPort) + "\r\n1\r\n\r\n\r\n");
    const Outcome later = StartWith(h, App::LinkStart::FirstAttempt);
    const Outcome early = StartWith(h, App::LinkStart::BeforePanels);
    EXPECT_EQ(early, later);
    EXPECT_TRUE(early.failure);
    EXPECT_EQ(early.statuses, (QStringList{"TRY", "No serial port found", "TIMEOUT"})) << early;
    EXPECT_TRUE(early.failureReason.contains(QStringLiteral("no-such-device"))) << early;
}

// Without "ComSettings.cfg" the line is the connection panel's preset one, opened by the first
// attempt as before.
TEST(EarlyLink, WithoutLinkSettingsTheFirstAttemptOpensThePresetLine) {
    AppHarness h;
    h.pty = std::make_unique<sim::PtySensorPort>(h.model);
    ASSERT_TRUE(h.pty->open());
    h.writeFile("ComPorts.cfg", "1=" + h.pty->slavePath().toUtf8() + "\n");
    h.model.setFaultForCommand(CmdGetId, {sim::FaultKind::NoAnswer});
    h.MakeApp(App::LinkStart::BeforePanels);
    WaitForEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(h.commands().isEmpty());
    const Outcome early = Observe(h);
    EXPECT_EQ(early.commands, (QList<Word>{CmdTrigRec, CmdGetId}));
    EXPECT_TRUE(early.failure);
}

}  // namespace
}  // namespace varnek::apptest
