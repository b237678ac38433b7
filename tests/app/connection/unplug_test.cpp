// The sensor's line goes away in the middle of an operation and comes back: a USB-serial
// adapter pulled out and plugged in again (its device name, a link as udev makes them, points
// to the new device), or the sensor's TCP server gone and started again on the same port.
// For live mode, an interval recording, Get and Send on both lines: "TIMEOUT" within the answer
// time-out, nothing already written is lost, "Try to connect" fails while the sensor is away
// and works once it is back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/acquisition/Acquisition.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/transfer/Transfer.h"
#include "core/Events.h"
#include "toolkit/QueuedDisplays.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

namespace varnek::apptest {
namespace {

enum class Phase { Live, Recording, Get, Send };

struct Case {
    Line line;
    Phase phase;
    double answerTimeout;  // seconds; the protocol's own 3.0 s in one case
};

std::string CaseName(const Case& c);
void PrintTo(const Case& c, std::ostream* os) {
    *os << CaseName(c);
}

std::string CaseName(const Case& c) {
    static const char* const kPhases[] = {"Live", "Recording", "Get", "Send"};
    return std::string(c.line == Line::Tcp ? "Tcp" : "Serial") +
           kPhases[static_cast<int>(c.phase)] + (c.answerTimeout >= 3.0 ? "RealTimeout" : "");
}

// Runs `action` after the n-th frame the live loop has shown.
class FrameHook : public LiveFrameProbe {
public:
    void FrameShown(double) override {
        if (++frames == at && action) action();
    }
    int frames = 0;
    int at = -1;
    std::function<void()> action;
};

class UnplugTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        h.app->transport.answerTimeout = c.answerTimeout;
        h.model.setRam(DistinctParameters());
        h.PrepareSensor(c.line);
        if (c.line == Line::Serial) {
            // The program reaches the adapter by its stable name, not by the device behind it.
            deviceLink = h.path("ttyVARNEK");
            ASSERT_TRUE(QFile::link(h.pty->slavePath(), deviceLink));
            h.app->transport.portMap.SetEntry(kSimComPort, deviceLink);
        } else {
            tcpPort = h.tcp->port();
        }
        h.writeFile("Parameter.ini", ParameterFileBytes(DistinctParameters()));
        StartProgram(*h.app);
        ASSERT_EQ(h.app->link.LinkOk(), 1);
        h.app->live.probe = &hook;

        const auto show = h.app->transport.hooks.showLinkStatus;
        h.app->transport.hooks.showLinkStatus = [this, show](const QString& text) {
            show(text);
            if (text == QLatin1String("TIMEOUT") && vanishedAt > 0 && timeoutAt == 0)
                timeoutAt = Timer();
        };
        for (const char* name : {"ComSettings.cfg", "Parameter.ini"})
            filesBefore << h.readFile(name);
    }
    void TearDown() override { h.app->live.probe = nullptr; }

    sim::SensorEndpoint* sensor() const {
        return h.tcp ? static_cast<sim::SensorEndpoint*>(h.tcp.get()) : h.pty.get();
    }

    void Vanish() {
        vanishedAt = Timer();
        if (h.tcp) {
            h.tcp->close();
            return;
        }
        h.pty->close();
        QFile::remove(deviceLink);
    }
    void ComeBack() {
        if (h.tcp) {
            ASSERT_TRUE(h.tcp->listen(QHostAddress::LocalHost, tcpPort))
                << h.tcp->errorString().toStdString();
            return;
        }
        ASSERT_TRUE(h.pty->open());
        ASSERT_TRUE(QFile::link(h.pty->slavePath(), deviceLink));
    }
    // The line goes away right after the n-th request of `command` has reached the sensor.
    void VanishAtRequest(Word command, int n) {
        QObject::connect(sensor(), &sim::SensorEndpoint::frameReceived, &context,
                         [this, command, n, seen = 0](const QByteArray& bytes) mutable {
                             if (sim::wordAt(bytes, 1) == command && ++seen == n)
                                 QTimer::singleShot(0, &context, [this] { Vanish(); });
                         });
    }

    void TryToConnect() {
        QTest::mouseClick(h.app->INTERFACEP->buttonTryToConnect, Qt::LeftButton);
    }

    AppHarness h;
    QObject context;  // receiver of the test's own connections to the sensor
    FrameHook hook;
    QString deviceLink;
    quint16 tcpPort = 0;
    double vanishedAt = 0;
    double timeoutAt = 0;
    QList<QByteArray> filesBefore;
};

// Data lines of the record file, each checked to be whole: 11 columns and its CR LF.
QList<QByteArray> WholeDataLines(const QByteArray& file, int* broken) {
    QList<QByteArray> lines;
    *broken = file.isEmpty() || file.endsWith("\r\n") ? 0 : 1;
    for (const QByteArray& l : file.split('\n')) {
        if (l.isEmpty() || l.startsWith("DATE\t")) continue;
        if (!l.endsWith('\r') || l.count('\t') != 10) {
            ++*broken;
            continue;
        }
        lines << l.chopped(1).split('\t').mid(2).join('\t');
    }
    return lines;
}

TEST_P(UnplugTest, TimeoutThenNothingLostAndTryToConnectWorksOnceBack) {
    const Case& c = GetParam();
    App& app = *h.app;
    double slack = 0;  // time the operation may pass before its next request after the vanish
    QByteArray displayedBefore;
    const auto displayed = [&app] {
        app.live.displays.Flush();  // the numbers of the views out of sight wait till now
        const DataPanel& d = *app.DATAP;
        QByteArray s;
        for (const QLineEdit* e :
             {d.dispRed, d.dispGreen, d.dispBlue, d.dispX, d.dispY, d.dispInt, d.dispTemp})
            s += e->text().toLatin1() + ' ';
        return s;
    };
    SensorSettings panelBefore;
    Ctt cttBefore;
    const auto readPanels = [&app](SensorSettings& s, Ctt& ctt) {
        const SensorSettings keep = app.link.settings;
        const Ctt keepCtt = app.link.ctt;
        ReadSettingsFromPanel(app);
        s = app.link.settings;
        ctt = app.link.ctt;
        app.link.settings = keep;
        app.link.ctt = keepCtt;
    };

    switch (c.phase) {
        case Phase::Live:
            hook.at = 3;
            hook.action = [&] {
                displayedBefore = displayed();
                Vanish();
            };
            slack = Seconds(timeouts::kLoopPause);
            QTest::mouseClick(app.MAINP->buttonGo, Qt::LeftButton);
            EXPECT_EQ(hook.frames, 3);
            EXPECT_EQ(displayed(), displayedBefore);  // the last good frame stays on the displays
            break;
        case Phase::Recording: {
            RecorderPanel& p = *app.RECP;
            QTest::mouseClick(app.MAINP->buttonRecorder, Qt::LeftButton);
            Commit(p.editInterval, 1);
            Commit(p.editRecVal, 10);
            QObject::connect(p.dispRecordedValues, &QLineEdit::textChanged, &p,
                             [&](const QString& text) {
                                 if (text == QLatin1String("1")) Vanish();
                             });
            slack = 1.0;  // the rest of the interval
            h.popups.confirmAnswers = {1};
            QTest::mouseClick(p.buttonStartRecord, Qt::LeftButton);
            // The line recorded, whole; the exchange that timed out measured nothing and
            // writes no line.
            int broken = 0;
            const QList<QByteArray> lines = WholeDataLines(h.readFile("RecordFile.dat"), &broken);
            EXPECT_EQ(broken, 0);
            EXPECT_EQ(lines.size(), 1);
            EXPECT_EQ(h.popups.messages().last().text, QStringLiteral("File has been saved!"));
            break;
        }
        case Phase::Get:
        case Phase::Send: {
            // The sensor holds other values than the panels, so that a half transfer would show.
            sim::ParameterSet other = DistinctParameters();
            for (auto& row : other.rows) row[0] = static_cast<Word>(row[0] + 1000);
            h.model.setRam(other);
            readPanels(panelBefore, cttBefore);
            const bool send = c.phase == Phase::Send;
            VanishAtRequest(send ? CmdSendRow : CmdGetRow, 6);
            QTest::mouseClick(send ? app.MAINP->buttonSend : app.MAINP->buttonGet, Qt::LeftButton);
            SensorSettings panelAfter;
            Ctt cttAfter;
            readPanels(panelAfter, cttAfter);
            // A transfer cut short leaves the panels as they were.
            EXPECT_EQ(panelAfter.words, panelBefore.words);
            EXPECT_EQ(cttAfter, cttBefore);
            if (send) {
                // What reached the sensor before it went away stays there: header and rows 0..5.
                EXPECT_EQ(h.model.ram().header, DistinctParameters().header);
                for (int r = 0; r < 6; ++r)
                    EXPECT_EQ(h.model.ram().rows[static_cast<std::size_t>(r)],
                              DistinctParameters().rows[static_cast<std::size_t>(r)])
                        << "row " << r;
            }
            break;
        }
    }

    ASSERT_GT(vanishedAt, 0) << "the line never went away";
    EXPECT_TRUE(h.InFailureState());
    ASSERT_GT(timeoutAt, 0);
    EXPECT_LE(timeoutAt - vanishedAt, slack + c.answerTimeout + 0.5);
    if (c.line == Line::Tcp) {
        int closed = 0;
        for (const auto& shown : h.popups.messages())
            closed += shown.title == QLatin1String("TCP Client") &&
                      shown.text == QLatin1String("Server has closed connection!");
        EXPECT_EQ(closed, 1);
    }
    EXPECT_EQ(app.RunFlag, 0);
    EXPECT_FALSE(Dimmed(app.MAINP->buttonGo));  // the busy state is over
    if (c.line == Line::Serial) {
        // The device that has gone is let go; held open, it would report an error on every
        // event pass and keep a core busy until the next connection attempt.
        ProcessSystemEvents();
        const QSerialPort* port = app.transport.findChild<QSerialPort*>();
        ASSERT_NE(port, nullptr);
        EXPECT_FALSE(port->isOpen());
    }

    // While the sensor is away, trying fails at once; once it is back, trying works.
    TryToConnect();
    EXPECT_TRUE(h.StatusIs(QStringLiteral("TIMEOUT")));
    ComeBack();
    h.model.setRam(DistinctParameters());
    TryToConnect();
    EXPECT_TRUE(h.StatusIs(QString::fromLatin1(h.model.idText())));
    EXPECT_EQ(app.link.LinkOk(), 1);
    EXPECT_FALSE(Dimmed(app.INTERFACEP->buttonAccept));

    // Live mode runs again on the line that came back.
    hook.frames = 0;
    hook.at = 2;
    hook.action = [&app] {
        QTimer::singleShot(0, &app,
                           [&app] { QTest::mouseClick(app.MAINP->buttonStop, Qt::LeftButton); });
    };
    QTest::mouseClick(app.MAINP->buttonGo, Qt::LeftButton);
    EXPECT_EQ(hook.frames, 2);
    EXPECT_FALSE(h.StatusIs(QStringLiteral("TIMEOUT")));

    // The configuration and parameter files are as they were.
    QList<QByteArray> filesAfter;
    for (const char* name : {"ComSettings.cfg", "Parameter.ini"}) filesAfter << h.readFile(name);
    EXPECT_EQ(filesAfter, filesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UnplugTest,
    ::testing::Values(Case{Line::Tcp, Phase::Live, 0.3}, Case{Line::Tcp, Phase::Recording, 0.3},
                      Case{Line::Tcp, Phase::Get, 0.3}, Case{Line::Tcp, Phase::Send, 0.3},
                      Case{Line::Serial, Phase::Live, 3.0},
                      Case{Line::Serial, Phase::Recording, 0.3},
                      Case{Line::Serial, Phase::Get, 0.3}, Case{Line::Serial, Phase::Send, 0.3}),
    [](const auto& info) { return CaseName(info.param); });

}  // namespace
}  // namespace varnek::apptest
