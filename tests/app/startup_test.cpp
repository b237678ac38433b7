// Start-up as the operator and the sensor see it: the frames on the wire, the ID on the status
// displays, the sensor's parameters on the panels, and a start that survives a missing sensor
// or damaged configuration files.
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <vector>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/connection/Connection.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/tableattr/TableAttributeFile.h"
#include "app/transfer/Transfer.h"
#include "core/Events.h"
#include "core/Trace.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

class StartupTest : public ::testing::TestWithParam<Line> {};

// When the program wrote each frame, on a steady clock (the transport reports each write).
class WriteTimes : public TraceSink {
public:
    WriteTimes() { clock_.start(); }
    void Trace(const TraceEvent& e) override {
        if (e.kind == TraceKind::Sent) sent.push_back({e.command, clock_.nsecsElapsed() / 1e9});
    }
    struct Write {
        Word command;
        double seconds;
    };
    std::vector<Write> sent;

private:
    QElapsedTimer clock_;
};

TEST_P(StartupTest, IdentifiesTheSensorAndShowsItsParameters) {
    AppHarness h;
    const sim::ParameterSet sensor = DistinctParameters();
    h.model.setRam(sensor);
    h.model.setIdText("VARNEK CS-1 SN 4711");
    WriteTimes writes;
    h.app->transport.SetTraceSink(&writes);
    h.Start(GetParam());
    h.app->transport.SetTraceSink(nullptr);

    // On the wire: the triggered stream switched off, the ID asked for at least 0.1 s after
    // that frame was written (timed where the program writes: where the sensor reads them, a
    // busy machine may delay the first frame's arrival more than the second's), then the
    // parameter set.
    const auto& rx = h.model.received();
    ASSERT_EQ(h.commands(),
              QList<Word>({CmdTrigRec, CmdGetId, CmdGetHeader}) + Repeat(CmdGetRow, 15));
    EXPECT_EQ(rx[0].word(2), 0);
    ASSERT_GE(writes.sent.size(), 2u);
    EXPECT_EQ(writes.sent[0].command, CmdTrigRec);
    EXPECT_EQ(writes.sent[1].command, CmdGetId);
    EXPECT_GE(writes.sent[1].seconds - writes.sent[0].seconds, 0.1);
    for (int r = 0; r < 15; ++r) EXPECT_EQ(rx[3 + r].word(2), r) << "row frame " << r;
    if (GetParam() == Line::Serial) {
        EXPECT_EQ(h.pty->lineBaudRate(), 19200);
        EXPECT_TRUE(h.app->DATAP->comPortDisplay->isVisible());
    } else {
        EXPECT_EQ(h.app->DATAP->serverDisplay->text(), QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(h.app->DATAP->serverDisplay->isVisible());
        EXPECT_FALSE(h.app->DATAP->comPortDisplay->isVisible());
        // The TCP settings are offered, the serial ones are not.
        EXPECT_TRUE(h.app->INTERFACEP->serverName->isVisibleTo(h.app->INTERFACEP));
        EXPECT_FALSE(h.app->INTERFACEP->baudRate->isVisibleTo(h.app->INTERFACEP));
    }

    EXPECT_TRUE(h.StatusIs(QStringLiteral("VARNEK CS-1 SN 4711")));
    EXPECT_EQ(h.popups.messages().size(), 0);
    EXPECT_FALSE(Dimmed(h.app->INTERFACEP->buttonAccept));
    EXPECT_FALSE(Dimmed(h.app->INTERFACEP->buttonChangeBaudrate));
    // Busy state over: the operation controls are usable again.
    EXPECT_FALSE(Dimmed(h.app->MAINP->buttonSend));
    EXPECT_FALSE(Dimmed(h.app->PARAP->calcmode));

    // The panels hold the sensor's values; Reserved15, which has no control, is kept.
    ReadSettingsFromPanel(*h.app);
    EXPECT_EQ(h.app->link.settings.words, SettingsOf(sensor).words);
    EXPECT_EQ(h.app->link.ctt, CttOf(sensor));
    EXPECT_EQ(h.app->PARAP->trigger->currentText(), QStringLiteral("EXT2"));
    EXPECT_EQ(GetTableCellVal(h.app->TTP->gridCtt, 4, 15), 1514);
    EXPECT_EQ(ShownTitle(h.app->TTP->gridCtt, 3), QStringLiteral("siTO"));  // calculation mode 1

    // The end of the program closes the TCP connection without a "server has closed" pop-up.
    Shutdown(*h.app);
    EXPECT_EQ(h.app->transport.TcpConnected, 0);
    if (GetParam() == Line::Tcp) {
        for (int i = 0; i < 100 && h.tcp->hasClient(); ++i)
            WaitForEvents(std::chrono::milliseconds(10));
        EXPECT_FALSE(h.tcp->hasClient());
    }
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lines, StartupTest, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) {
                             return info.param == Line::Tcp ? "Tcp" : "Serial";
                         });

TEST(Startup, WithoutConfigurationTriesThePresetSerialPortAndEndsInTimeout) {
    AppHarness h;
    // COM port 1, the preset port, reaches a sensor that never answers its ID request.
    h.pty = std::make_unique<sim::PtySensorPort>(h.model);
    ASSERT_TRUE(h.pty->open());
    h.app->transport.portMap.SetEntry(1, h.pty->slavePath());
    h.model.setFaultForCommand(CmdGetId, {sim::FaultKind::NoAnswer});
    StartProgram(*h.app);

    ASSERT_FALSE(h.statusShown.isEmpty());
    EXPECT_EQ(h.statusShown.first().text, QStringLiteral("TRY"));
    EXPECT_TRUE(h.statusShown.first().settingsPanelShown);
    EXPECT_TRUE(h.statusShown.first().dataPanelShown);
    EXPECT_EQ(h.commands(), (QList<Word>{CmdTrigRec, CmdGetId}));
    EXPECT_EQ(h.pty->lineBaudRate(), 19200);
    EXPECT_EQ(h.app->transport.settings.InterfaceType, kInterfaceRs232);
    EXPECT_EQ(h.app->transport.settings.ComPort, 1);
    EXPECT_TRUE(h.app->DATAP->comPortDisplay->isVisible());
    EXPECT_FALSE(h.app->DATAP->serverDisplay->isVisible());
    EXPECT_TRUE(h.InFailureState());
    EXPECT_TRUE(h.app->DATAP->isVisible());
    EXPECT_FALSE(Dimmed(h.app->MAINP->buttonGet));  // the program runs on
    EXPECT_EQ(h.app->transfer.TransferTarget, TargetRam);
    EXPECT_EQ(h.app->RECP->dispRecFile->text(), h.path("RecordFile.dat"));
    // Without a start-up file the built-in row colours are on all three grids.
    const auto colours = DefaultRowIndicatorColours();
    for (int r = 1; r <= 15; ++r) {
        const Rgb c = colours[static_cast<std::size_t>(r - 1)];
        EXPECT_EQ(GetTableCellBackground(h.app->TTP->gridCtt, 6, r), c) << r;
        EXPECT_EQ(GetTableCellBackground(h.app->PGROUP->gridGroups, 2, r), c) << r;
        EXPECT_EQ(GetTableCellBackground(h.app->TAP->rowTextTable, 2, r), c) << r;
    }
}

TEST(Startup, DamagedConfigurationFilesStillStart) {
    AppHarness h;
    QByteArray binary;  // no line starts with a number
    for (int i = 0; i < 600; ++i)
        binary += static_cast<char>(i % 97 == 5   ? '\n'
                                    : i % 31 == 0 ? '\0'
                                                  : 0x80 | (i * 13 & 0x7F));
    h.writeFile("ComSettings.cfg", binary);
    h.writeFile("IPComboBox.cfg", binary + QByteArray(700, '\0') + binary);
    h.writeFile("StartupFile.cfg", "12\r\nabc\r\n");
    h.writeFile("AccessPassword.cfg",
                "algorithm=pbkdf2-sha256\r\niterations=99999999999\r\nsalt=zz\r\n" + binary);
    StartProgram(*h.app);

    EXPECT_TRUE(h.InFailureState());
    EXPECT_EQ(h.app->transport.settings.ComPort, 0);
    EXPECT_EQ(h.app->transport.settings.BaudIndex, 0);
    // A damaged start-up file is refused whole: the built-in colours stay, nothing half-applied.
    EXPECT_EQ(h.app->colourSpace.RowIndicatorColours, DefaultRowIndicatorColours());
    EXPECT_EQ(GetTableCellBackground(h.app->TTP->gridCtt, 6, 1), DefaultRowIndicatorColours()[0]);
    // A damaged password file locks the offset panel instead of falling back to the factory
    // password; the program starts all the same.
    EXPECT_EQ(h.app->calibration.accessPassword.state(), AccessPassword::State::Damaged);
    EXPECT_FALSE(h.app->calibration.accessPassword.Matches(QStringLiteral("varnek")));
}

// Stands by while the program reads its files: from `bound` on, as long as it is not stopped,
// it opens each pipe for writing and closes it again, which ends a read that waits on one, so
// that a program that waits there makes the test fail instead of hang.
class PipeRescuer {
public:
    PipeRescuer(const QStringList& pipes, std::chrono::seconds bound)
        : thread_([this, pipes, bound] {
              std::unique_lock lock(mutex_);
              if (stopped_.wait_for(lock, bound, [this] { return stop_; })) return;
              while (!stopped_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; }))
                  for (const QString& pipe : pipes) {
                      const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                      if (fd < 0) continue;  // nobody waits on this one
                      ::close(fd);
                      rescued_ = true;
                  }
          }) {}
    ~PipeRescuer() { Stop(); }
    // Ends the standing by; whether a read had to be freed.
    bool Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (thread_.joinable()) thread_.join();
        return rescued_;
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<bool> rescued_ = false;
    std::thread thread_;
};

TEST(Startup, PipesNamedLikeTheFilesItReadsHoldNothingUp) {
    AppHarness h;
    QStringList pipes;
    for (const char* name : {"ComSettings.cfg", "IPComboBox.cfg", "StartupFile.cfg", "Parameter.ini"}) {
        pipes << h.path(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipes.last()).constData(), 0600), 0) << name;
    }
    PipeRescuer rescuer(pipes, std::chrono::seconds(5));
    h.StartOffline();
    // The start completed with the built-in settings.
    EXPECT_TRUE(h.InFailureState());
    EXPECT_EQ(h.app->transport.settings.ComPort, 1);
    EXPECT_EQ(h.app->transport.settings.BaudIndex, 1);
    EXPECT_EQ(h.app->INTERFACEP->serverName->Count(), 0);
    EXPECT_EQ(h.app->colourSpace.RowIndicatorColours, DefaultRowIndicatorColours());

    // The operator loads "Parameter.ini" with FILE selected.
    PickTransferTarget(*h.app, TargetFile);
    h.popups.fileAnswers.append({1, h.path("Parameter.ini")});
    QTest::mouseClick(h.app->MAINP->buttonGet, Qt::LeftButton);
    EXPECT_FALSE(rescuer.Stop()) << "a read waited on a pipe";
    ASSERT_EQ(h.popups.messages().size(), 1);
    EXPECT_TRUE(h.popups.messages()[0].text.startsWith(
        QStringLiteral("The parameter file was not loaded because it cannot be opened")));
}

TEST(Startup, IdentifiedButParameterReadFailingEndsInTimeout) {
    AppHarness h;
    h.model.setIdText("SENSOR 1");
    h.model.setFaultForCommand(CmdGetHeader, {sim::FaultKind::NoAnswer});
    h.Start(Line::Tcp);

    QStringList texts;
    for (const StatusShown& s : h.statusShown) texts << s.text;
    EXPECT_EQ(texts, (QStringList{"TRY", "SENSOR 1", "TIMEOUT"}));
    EXPECT_EQ(h.commands(), (QList<Word>{CmdTrigRec, CmdGetId, CmdGetHeader}));
    EXPECT_TRUE(h.InFailureState());
    EXPECT_TRUE(Dimmed(h.app->INTERFACEP->buttonChangeBaudrate));
}

TEST(Startup, OnATcpLineTheMachinesSerialPortsAreListedWhenTheConnectionPanelShows) {
    const auto listed = [](const ConnectionPanel& p) {
        QStringList items;
        for (int i = 0; i < p.comPort->count(); ++i) items << p.comPort->itemText(i);
        return items.join(QLatin1Char('|'));
    };
    const QString nine = QStringLiteral("COM9  /dev/varnek-test-nine");
    {
        // Connected: the panel stays hidden, the machine's ports are not asked for, and the
        // CONNECT button's panel lists them.
        AppHarness h;
        h.app->transport.portMap.SetEntry(9, QStringLiteral("/dev/varnek-test-nine"));
        h.Start(Line::Tcp);
        ASSERT_FALSE(h.app->INTERFACEP->isVisible());
        EXPECT_FALSE(listed(*h.app->INTERFACEP).contains(nine));
        QTest::mouseClick(h.app->MAINP->buttonConnect, Qt::LeftButton);
        EXPECT_TRUE(listed(*h.app->INTERFACEP).contains(nine)) << listed(*h.app->INTERFACEP).toStdString();
    }
    {
        // The start fails: the failure state shows the panel, with the machine's ports.
        AppHarness h;
        h.app->transport.portMap.SetEntry(9, QStringLiteral("/dev/varnek-test-nine"));
        h.model.setFaultForCommand(CmdGetHeader, {sim::FaultKind::NoAnswer});
        h.Start(Line::Tcp);
        ASSERT_TRUE(h.InFailureState());
        EXPECT_TRUE(listed(*h.app->INTERFACEP).contains(nine)) << listed(*h.app->INTERFACEP).toStdString();
        EXPECT_EQ(h.app->INTERFACEP->comPort->GetValue(), 1);
    }
}

// ----- The two link files ---------------------------------------------------------------------

QByteArray Record(const QByteArray& name) {
    return name + QByteArray(100 - name.size(), '\0') + "\r\n";
}

TEST(LinkFiles, AcceptWritesTheFiveSettingsAsEntered) {
    AppHarness h;
    h.Start(Line::Tcp);
    ConnectionPanel& p = *h.app->INTERFACEP;
    const QByteArray started = h.readFile("ComSettings.cfg");
    h.app->MAINP->buttonConnect->click();
    // Changing a setting dims Accept until the next successful try.
    struct Change {
        QWidget* control;
        void (*commit)(ConnectionPanel&);
        bool baudButtonDimmed;
    } const changes[] = {
        {p.comPort, [](ConnectionPanel& c) { Commit(c.comPort, 2); }, true},
        {p.baudRate, [](ConnectionPanel& c) { Commit(c.baudRate, 3); }, false},
        {p.interfaceType, [](ConnectionPanel& c) { Commit(c.interfaceType, 1); }, true},
        {p.portNumber,
         [](ConnectionPanel& c) { emit c.portNumber->textEdited(c.portNumber->text()); }, false},
    };
    for (const Change& c : changes) {
        p.buttonAccept->setEnabled(true);
        p.buttonChangeBaudrate->setEnabled(true);
        c.commit(p);
        EXPECT_TRUE(Dimmed(p.buttonAccept)) << c.control->metaObject()->className();
        EXPECT_EQ(Dimmed(p.buttonChangeBaudrate), c.baudButtonDimmed)
            << c.control->metaObject()->className();
    }
    Commit(p.interfaceType, 0);
    EXPECT_TRUE(p.comPort->isVisibleTo(&p));
    EXPECT_TRUE(p.buttonChangeBaudrate->isVisibleTo(&p));
    EXPECT_FALSE(p.serverName->isVisibleTo(&p));
    EXPECT_FALSE(p.portNumber->isVisibleTo(&p));
    Commit(p.interfaceType, 1);
    EXPECT_FALSE(p.comPort->isVisibleTo(&p));
    EXPECT_FALSE(p.baudRate->isVisibleTo(&p));
    EXPECT_FALSE(p.buttonChangeBaudrate->isVisibleTo(&p));
    EXPECT_TRUE(p.serverName->isVisibleTo(&p));

    p.buttonAccept->setEnabled(false);
    p.buttonAccept->click();
    EXPECT_EQ(h.readFile("ComSettings.cfg"), started);  // a dimmed Accept saves nothing

    // A successful try (from the EEPROM this time), then Accept.
    h.app->MAINP->selectEeprom->click();
    const QByteArray port = QByteArray::number(h.tcp->port());
    p.portNumber->setText(QString::fromLatin1("  " + port));
    h.model.clearReceived();
    p.buttonTryToConnect->click();
    EXPECT_EQ(h.commands(), QList<Word>({CmdTrigRec, CmdGetId, CmdLoadEeprom, CmdGetHeader}) +
                                Repeat(CmdGetRow, 15));
    ASSERT_FALSE(Dimmed(p.buttonAccept));
    p.buttonAccept->click();

    EXPECT_EQ(h.readFile("ComSettings.cfg"), "1\r\n2\r\n3\r\n127.0.0.1\r\n  " + port + "\r\n");
    EXPECT_TRUE(h.app->PARAP->isVisible());
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(h.popups.messages().size(), 0);
}

TEST(Connection, BaudRateChangeReconnectsAtTheNewRate) {
    AppHarness h;
    h.Start(Line::Serial);
    ConnectionPanel& p = *h.app->INTERFACEP;
    // The operator's way: connection panel, a successful try, the new rate, change.
    h.app->MAINP->buttonConnect->click();
    EXPECT_TRUE(Dimmed(p.buttonChangeBaudrate));
    p.buttonTryToConnect->click();
    h.model.clearReceived();
    Commit(p.baudRate, 4);
    EXPECT_TRUE(Dimmed(p.buttonAccept));
    ASSERT_FALSE(Dimmed(p.buttonChangeBaudrate));
    p.buttonChangeBaudrate->click();

    const auto& rx = h.model.received();
    ASSERT_EQ(h.commands(), QList<Word>({CmdSetBaudrate, CmdTrigRec, CmdGetId, CmdGetHeader}) +
                                Repeat(CmdGetRow, 15));
    EXPECT_EQ(rx[0].word(2), 4);
    EXPECT_EQ(h.pty->lineBaudRate(), 115200);
    EXPECT_EQ(h.model.baudIndex(), 4);
    QStringList messages;
    for (const auto& m : h.popups.messages()) messages << m.title + "|" + m.text;
    EXPECT_EQ(messages,
              QStringList{"INFO!|Success! \n\nConfirme new Baudrate \nwith EEPROM and SEND."});
    EXPECT_FALSE(Dimmed(p.buttonAccept));
    EXPECT_FALSE(Dimmed(p.buttonChangeBaudrate));
    EXPECT_FALSE(Dimmed(p.baudRate));
}

TEST(Connection, UnconfirmedBaudRateChangeKeepsTheOldRate) {
    AppHarness h;
    h.Start(Line::Serial);
    ConnectionPanel& p = *h.app->INTERFACEP;
    h.model.clearReceived();
    h.model.setFaultForCommand(CmdSetBaudrate, {sim::FaultKind::WrongEcho});
    Commit(p.baudRate, 3);
    p.buttonChangeBaudrate->click();
    EXPECT_EQ(h.commands(), QList<Word>{CmdSetBaudrate});
    EXPECT_EQ(h.pty->lineBaudRate(), 19200);
    EXPECT_TRUE(h.InFailureState());
    EXPECT_TRUE(Dimmed(p.buttonChangeBaudrate));
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

TEST(LinkFiles, NonNumericBaudRateLineSelects9600) {
    AppHarness h;
    h.StartOffline();
    h.writeFile("ComSettings.cfg", "1\r\n3\r\nabc\r\nsensor.local\r\n5000\r\n");
    LoadComSettings(*h.app);
    ConnectionPanel& p = *h.app->INTERFACEP;
    EXPECT_EQ(p.baudRate->GetValue(), 0);
    EXPECT_EQ(p.baudRate->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(h.app->transport.settings.BaudIndex, 0);
    EXPECT_EQ(p.interfaceType->GetValue(), 1);
    EXPECT_EQ(p.comPort->GetValue(), 3);
    EXPECT_EQ(p.serverName->Text(), QStringLiteral("sensor.local"));
    EXPECT_EQ(p.portNumber->text(), QStringLiteral("5000"));

    // A server name of 255 characters, as the file allows, reaches the field whole.
    const QByteArray longName(255, 'n');
    h.writeFile("ComSettings.cfg", "1\r\n3\r\n1\r\n" + longName + "\r\n5000\r\n");
    LoadComSettings(*h.app);
    EXPECT_EQ(p.serverName->Text().size(), 255);
}

TEST(LinkFiles, DamagedLongServerHistoryFillsTenEntriesAtMost) {
    AppHarness h;
    QByteArray many;
    for (int i = 0; i < 14; ++i) many += Record(QByteArray("host") + QByteArray::number(i));
    h.writeFile("IPComboBox.cfg", many);
    h.StartOffline();
    ASSERT_EQ(h.app->INTERFACEP->serverName->Count(), 10);
    EXPECT_EQ(h.app->INTERFACEP->serverName->ItemText(9), QStringLiteral("host9"));
}

TEST(LinkFiles, ServerHistoryIsMostRecentFirstAndHoldsTen) {
    AppHarness h;
    QByteArray five;  // records of 101 bytes (LF only): 505 bytes are 5 entries
    for (const char* name : {"alpha", "beta", "10.0.0.3", "delta", "echo"})
        five += Record(name).chopped(2) + "\n";
    ASSERT_EQ(five.size(), 505);
    h.writeFile("IPComboBox.cfg", five);
    h.StartOffline();
    HistoryCombo* combo = h.app->INTERFACEP->serverName;
    ASSERT_EQ(combo->Count(), 5);
    EXPECT_EQ(combo->ItemText(2), QStringLiteral("10.0.0.3"));

    // The third name entered again moves to the top; nothing else changes.
    combo->SetText(QStringLiteral("10.0.0.3"));
    emit combo->committed();
    EXPECT_EQ(h.readFile("IPComboBox.cfg"), Record("10.0.0.3") + Record("alpha") + Record("beta") +
                                                Record("delta") + Record("echo"));
    EXPECT_EQ(combo->Count(), 5);
    EXPECT_EQ(combo->Text(), QStringLiteral("10.0.0.3"));

    // Up to ten names; the eleventh distinct one pushes the oldest out.
    for (const char* name : {"f", "g", "h", "i", "j"}) {
        combo->SetText(QString::fromLatin1(name));
        UpdateServerHistory(*h.app);
    }
    EXPECT_EQ(h.readFile("IPComboBox.cfg").size(), 1020);
    EXPECT_TRUE(h.readFile("IPComboBox.cfg").endsWith(Record("echo")));
    combo->SetText(QStringLiteral("k"));
    UpdateServerHistory(*h.app);
    const QByteArray file = h.readFile("IPComboBox.cfg");
    EXPECT_EQ(file.size(), 1020);
    EXPECT_TRUE(file.startsWith(Record("k") + Record("j")));
    EXPECT_TRUE(file.endsWith(Record("beta") + Record("delta")));
    EXPECT_EQ(combo->Count(), 10);
}

}  // namespace
}  // namespace varnek::apptest
