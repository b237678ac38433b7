// Send and Get as the sensor sees them (frame sequences, cut-offs, the values it gets back) and
// the parameter file as bytes on disk.
#include "app/transfer/Transfer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "core/Events.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {
namespace {

using sim::FaultKind;

// The operator picks the target and presses Send or Get.
void Transfer(App& app, Word target, bool send) {
    // A failed ASSERT here returns only from this helper, so the click is skipped and the calling
    // test goes on; its own checks on frames or panels then report the missing transfer.
    PickTransferTarget(app, target);
    ASSERT_EQ(app.transfer.TransferTarget, target);
    (send ? app.MAINP->buttonSend : app.MAINP->buttonGet)->click();
}

// Values outside every operator range, unknown codes and a MAXCOL-No. above 15: the program
// must hand all of them back untouched, except MAXCOL-No., which it limits to 15.
sim::ParameterSet UnusualParameters() {
    // Each row is built from its index so no two rows match; row 3, for example, becomes 65532,
    // 13107, 4099, 4, 65523, 11. The header's MAXCOL-No. of 20 lies above the 15 the program
    // allows.
    sim::ParameterSet p;
    //          Power Pmode Avg Eval Integ Intlim Maxcol Out Trig Ext Calc DynLo DynHi  Grp Hold
    //          Res15
    p.header = {1500, 7, 0, 2, 300, 5000, 20, 1, 5, 0, 3, 5000, 65535, 1, 65535, 0x8001};
    for (int r = 0; r < sim::kTeachRows; ++r) {
        const Word w = static_cast<Word>(r);
        p.rows[static_cast<std::size_t>(r)] = {Word(65535 - w), Word(w * 4369),  Word(4096 + w),
                                               Word(1 + w),     Word(65520 + w), Word(14 - w)};
    }
    return p;
}

// The copy is changed, not the caller's set: a MAXCOL-No. of 20 becomes 15, one of 15 or less
// passes unchanged, and every other word stays as it was.
sim::ParameterSet AsTheProgramKeepsIt(sim::ParameterSet p) {
    p.header[MaxcolNo] = std::min<Word>(p.header[MaxcolNo], 15);
    return p;
}

// Each test of this suite runs once per line kind given at instantiation below.
class TransferLines : public ::testing::TestWithParam<Line> {};

TEST_P(TransferLines, SendAndGetAreTheirFrameSequences) {
    struct Case {
        const char* name;
        Word target;
        bool send;
        QList<Word> frames;
    } const cases[] = {
        {"send RAM", TargetRam, true, QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, 15)},
        {"send EEPROM", TargetEeprom, true,
         QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, 15) + QList<Word>{CmdSaveEeprom}},
        {"get RAM", TargetRam, false, QList<Word>{CmdGetHeader} + Repeat(CmdGetRow, 15)},
        {"get EEPROM", TargetEeprom, false,
         QList<Word>{CmdLoadEeprom, CmdGetHeader} + Repeat(CmdGetRow, 15)},
    };
    // One harness serves all four cases in turn, so each case starts from whatever the one before
    // left on the sensor.
    AppHarness h;
    h.Start(GetParam());
    for (const Case& c : cases) {
        // Clearing the received frames first makes commands() hold only this transfer's frames.
        h.model.clearReceived();
        Transfer(*h.app, c.target, c.send);
        // Timer() is read as soon as the click returns, so its distance from the time of the last
        // received frame shows how long the program waited after that frame.
        const double returned = Timer();
        EXPECT_EQ(h.commands(), c.frames) << c.name;
        EXPECT_FALSE(h.StatusIs(QStringLiteral("TIMEOUT"))) << c.name;
        EXPECT_FALSE(Dimmed(h.app->MAINP->buttonSend)) << c.name;
        const auto& rx = h.model.received();
        if (c.send) {
            // On a send, frame 0 is the header and frames 1 to 15 are the rows, whose third word
            // is the row index 0 to 14. A get is counted from the end because an EEPROM get puts a
            // load frame before the header.
            for (int r = 0; r < 15; ++r) EXPECT_EQ(rx[1 + r].word(2), r) << c.name;
        } else {
            for (int r = 0; r < 15; ++r) EXPECT_EQ(rx[rx.size() - 15 + r].word(2), r) << c.name;
        }
        // The sensor gets half a second for its EEPROM write before anything else happens.
        if (c.target == TargetEeprom && c.send) {
            // For an EEPROM send the last frame is CmdSaveEeprom.
            EXPECT_GE(returned - rx.last().time, 0.5) << c.name;
        }
    }
}

// The name generator gives the instances readable suffixes, Tcp and Serial, instead of numbers.
INSTANTIATE_TEST_SUITE_P(Lines, TransferLines, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) {
                             return info.param == Line::Tcp ? "Tcp" : "Serial";
                         });

TEST(Transfer, FirstFailedExchangeEndsTheSequence) {
    struct Case {
        const char* name;
        Word target;
        bool send;
        void (*fault)(sim::SensorModel&);
        QList<Word> frames;
    } const cases[] = {
        {"EEPROM load not echoed",
         TargetEeprom,
         false,
         [](sim::SensorModel& m) { m.setFaultForCommand(CmdLoadEeprom, {FaultKind::WrongEcho}); },
         {CmdLoadEeprom}},
        {"header answer short",
         TargetRam,
         false,
         [](sim::SensorModel& m) { m.setFaultForCommand(CmdGetHeader, {FaultKind::ShortAnswer}); },
         {CmdGetHeader}},
        {"row 5 answer missing", TargetRam, false,
         [](sim::SensorModel& m) {
             // Six empty faults let the header and rows 0 to 4 through; the seventh frame, row 5,
             // gets no answer. The expected list therefore holds the header plus six rows, the
             // failed one included.
             for (int i = 0; i < 6; ++i) m.pushFault({});
             m.pushFault({FaultKind::NoAnswer});
         },
         QList<Word>{CmdGetHeader} + Repeat(CmdGetRow, 6)},
        {"row 3 echo wrong", TargetRam, true,
         [](sim::SensorModel& m) {
             // Four empty faults let the header and rows 0 to 2 through; the fifth frame, row 3,
             // gets a wrong echo, so the expected list is the header plus four rows.
             for (int i = 0; i < 4; ++i) m.pushFault({});
             m.pushFault({FaultKind::WrongEcho});
         },
         QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, 4)},
        {"header echo reflected",
         TargetEeprom,
         true,
         [](sim::SensorModel& m) { m.pushFault({FaultKind::WrongHeader}); },
         {CmdSendHeader}},
    };
    for (const Case& c : cases) {
        AppHarness h;
        // The sensor holds DistinctParameters while the program starts, and UnusualParameters only
        // afterwards. A get that got through would then leave its mark on the panels, which the
        // checks below compare with the first set.
        h.model.setRam(DistinctParameters());
        h.Start(Line::Tcp);
        SwitchPanel(*h.app, 3);
        h.model.setRam(UnusualParameters());
        h.model.clearReceived();
        c.fault(h.model);
        h.app->RunFlag = 1;
        Transfer(*h.app, c.target, c.send);
        EXPECT_EQ(h.commands(), c.frames) << c.name;
        EXPECT_TRUE(h.InFailureState()) << c.name;
        // A get that ends early leaves the panels as they were.
        ReadSettingsFromPanel(*h.app);
        // Any row taken from the sensor's new RAM would differ from CttOf(DistinctParameters()),
        // so this equality shows that no partial result reached the table.
        EXPECT_EQ(h.app->link.ctt, CttOf(DistinctParameters())) << c.name;
        EXPECT_EQ(h.app->PARAP->power->GetValue(), 700) << c.name;
    }
}

TEST(Transfer, GetThenSendHandsTheSensorItsOwnValues) {
    AppHarness h;
    h.model.setRam(UnusualParameters());
    h.Start(Line::Tcp);
    // Out-of-range values and unknown codes taken from the sensor at start raise no message.
    EXPECT_EQ(h.popups.messages().size(), 0);
    // The sensor's RAM is emptied first, so the comparison below can pass only with what the send
    // wrote.
    h.model.setRam(sim::ParameterSet{});
    Transfer(*h.app, TargetRam, true);
    EXPECT_EQ(h.model.ram(), AsTheProgramKeepsIt(UnusualParameters()));
}

// The parameter file through the FILE target and the file dialog.
class ParameterFile {
public:
    // Only a reference to the harness is kept, so the harness must outlive this object.
    explicit ParameterFile(AppHarness& harness) : h(harness) {}
    QString file() const { return h.path("Parameter.ini"); }
    void Save(const QString& path) {
        // The queued answer is taken by the next file dialog, so it must be appended before
        // Transfer opens that dialog.
        h.popups.fileAnswers.append({2, path});
        Transfer(*h.app, TargetFile, true);
    }
    void Load(const QString& path) {
        h.popups.fileAnswers.append({1, path});
        Transfer(*h.app, TargetFile, false);
    }
    // Panels changed so that a load shows.
    void ChangePanels() {
        // These values differ from those in both parameter sets used here, so a load that fails to
        // reach a field leaves a visible difference. Reserved15 has no panel control and is set
        // directly in the settings.
        h.app->PARAP->power->SetValue(3);
        h.app->PARAP->maxcolNo->SetValue(2);
        for (int r = 1; r <= 15; ++r) SetTableCellVal(h.app->TTP->gridCtt, 1, r, 7);
        h.app->link.settings[Reserved15] = 1;
    }
    SensorSettings PanelSettings() {
        // The panels are read into link.settings first; without that step the words returned could
        // be older than what the panels show.
        ReadSettingsFromPanel(*h.app);
        return h.app->link.settings;
    }
    AppHarness& h;
};

class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override { h.StartOffline(); }
    AppHarness h;
    // f is declared after h, so h is built before f takes its reference.
    ParameterFile f{h};
};

TEST(ParameterFileRoundTrip, SensorSetThroughTheFileAndBackToTheSensor) {
    AppHarness h;
    ParameterFile f(h);
    h.model.setRam(UnusualParameters());
    h.Start(Line::Tcp);
    f.Save(f.file());
    const sim::ParameterSet kept = AsTheProgramKeepsIt(UnusualParameters());
    const QByteArray bytes = h.readFile("Parameter.ini");
    EXPECT_EQ(bytes, ParameterFileBytes(kept));
    // Each of the 106 numbers takes one 12-byte line: ten characters and CR LF. The whole file is
    // therefore 1272 bytes.
    EXPECT_EQ(bytes.count("\r\n"), 106);
    EXPECT_EQ(bytes.size(), 106 * 12);
    const FileSelectRequest& asked = h.popups.lastFileRequest;
    EXPECT_EQ(asked.title, QStringLiteral("Parameter"));
    EXPECT_EQ(asked.defaultFileName, QStringLiteral("Parameter.ini"));
    EXPECT_EQ(asked.filter, QStringLiteral("*.ini"));
    EXPECT_EQ(asked.defaultDirectory, h.dir.path());

    f.ChangePanels();
    f.Load(f.file());
    EXPECT_EQ(h.popups.messages().size(), 0);
    // ChangePanels put 1 into Reserved15, so a match here means the file's value replaced it.
    EXPECT_EQ(f.PanelSettings().words, SettingsOf(kept).words);  // Reserved15 from the file too
    EXPECT_EQ(h.app->link.ctt, CttOf(kept));

    // ... and the sensor gets exactly that set, Reserved15 included.
    h.model.setRam(sim::ParameterSet{});
    Transfer(*h.app, TargetRam, true);
    EXPECT_EQ(h.model.ram(), kept);
}

TEST_F(ParameterFileTest, DialogStartsWhereTheLastFileWasChosen) {
    // A subdirectory and a file name with a space check that the chosen path is kept whole.
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("sets")));
    f.Save(h.path("sets/line 4.ini"));
    EXPECT_EQ(h.readFile("sets/line 4.ini").size(), 106 * 12);
    f.Load(h.path("sets/line 4.ini"));
    EXPECT_EQ(h.popups.lastFileRequest.defaultDirectory, h.path("sets"));
}

TEST_F(ParameterFileTest, StoredExtTriggerIsShownAfterExternalTeachHadRemovedIt) {
    // The list shrinks to two entries while external teach is on. Loading a file with it off must
    // bring all six entries back before the stored EXT2 can be selected.
    Commit(h.app->PARAP->exteach, 1);  // ON: only CONT and SELF are offered
    ASSERT_EQ(h.app->PARAP->trigger->Count(), 2);
    h.writeFile("Parameter.ini", ParameterFileBytes(DistinctParameters()));  // EXTEACH OFF, EXT2
    f.Load(f.file());
    EXPECT_EQ(h.app->PARAP->trigger->Count(), 6);
    EXPECT_EQ(h.app->PARAP->trigger->GetValue(), 3);
    EXPECT_EQ(h.app->PARAP->trigger->currentText(), QStringLiteral("EXT2"));
    EXPECT_TRUE(Dimmed(h.app->PARAP->exteach));
}

TEST_F(ParameterFileTest, MaxcolAbove15IsLoadedAs15) {
    QList<QByteArray> lines = ParameterFileBytes(UnusualParameters()).split('\n');
    lines[6] = "        99\r";
    h.writeFile("Parameter.ini", lines.join('\n'));
    f.ChangePanels();
    f.Load(f.file());
    EXPECT_EQ(h.app->PARAP->maxcolNo->GetValue(), 15);
    EXPECT_EQ(h.app->link.settings[MaxcolNo], 15);
    EXPECT_EQ(h.app->PARAP->power->GetValue(), 1500);
}

TEST_F(ParameterFileTest, ShortOrDamagedFileLoadsNothing) {
    const QByteArray good = ParameterFileBytes(DistinctParameters());
    QList<QByteArray> lines = good.split('\n');
    // The copy of lines keeps each case apart; callers pass the line end with the text.
    const auto withLine = [&lines](int index, const QByteArray& text) {
        QList<QByteArray> l = lines;
        l[index] = text;
        return l.join('\n');
    };
    const std::pair<const char*, QByteArray> cases[] = {
        {"105 numbers", good.left(105 * 12)},
        {"empty", QByteArray()},
        {"text in line 30", withLine(29, "       abc\r")},
        {"a number beyond 16 bits", withLine(40, "     70000\r")},
        {"binary", QByteArray(1272, '\xA5')},
    };
    f.ChangePanels();
    const SensorSettings before = f.PanelSettings();
    const Ctt cttBefore = h.app->link.ctt;
    for (const auto& [name, content] : cases) {
        // Clearing the shown popups makes the count of one message hold per case.
        h.popups.shown.clear();
        h.writeFile("Parameter.ini", content);
        f.Load(f.file());
        ASSERT_EQ(h.popups.messages().size(), 1) << name;
        EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("ATTENTION!")) << name;
        EXPECT_TRUE(h.popups.messages()[0].text.contains(QStringLiteral("Parameter.ini"))) << name;
        EXPECT_EQ(f.PanelSettings().words, before.words) << name;
        EXPECT_EQ(h.app->link.ctt, cttBefore) << name;
    }
}

TEST_F(ParameterFileTest, CancelledDialogDoesNothing) {
    f.ChangePanels();
    const SensorSettings before = f.PanelSettings();
    // With no answer queued, both dialogs are cancelled. Nothing is written or loaded, no message
    // appears, and FILE stays selected.
    Transfer(*h.app, TargetFile, true);  // no answer scripted: the dialog is cancelled
    Transfer(*h.app, TargetFile, false);
    EXPECT_EQ(h.popups.shown.size(), 2);  // the two dialogs, no message
    EXPECT_EQ(h.popups.messages().size(), 0);
    EXPECT_TRUE(h.readFile("Parameter.ini").isEmpty());
    EXPECT_EQ(f.PanelSettings().words, before.words);
    EXPECT_EQ(h.app->transfer.TransferTarget, TargetFile);
}

}  // namespace
}  // namespace varnek::apptest
