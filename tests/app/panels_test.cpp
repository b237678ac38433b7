// The main panel: which work panel is in front and which navigation button is marked, the busy
// state, the transfer-target buttons and the help texts (the password of the offset panel:
// access_password_test.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "AppHarness.h"
#include "app/Branding.h"
#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/Startup.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/calibration/PasswordPanel.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "toolkit/HelpTable.h"
#include "toolkit/PasswordEntry.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"

namespace varnek::apptest {
namespace {

// Fixture for the main-panel tests: each test gets a started offline program, plus helpers that
// report which work panels are visible and which navigation buttons are drawn in the marked grey.
class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override { h.StartOffline(); }
    // The eight work panels in a fixed order, so Shown() yields names in that order and the
    // expected lists compare element by element; the data panel is deliberately left out.
    QList<QWidget*> WorkPanels() const {
        const App& a = *h.app;
        return {a.INTERFACEP, a.PARAP, a.TTP, a.PGROUP, a.RECP, a.CALIBP1, a.TAP, a.CALIBP2};
    }
    // The panels in front and the marked buttons, by name.
    QStringList Shown() const {
        QStringList out;
        // isVisible is true only when the panel and all its ancestors are shown, so a panel on a
        // hidden window would not count as in front.
        for (QWidget* w : WorkPanels())
            if (w->isVisible()) out << w->objectName();
        return out;
    }
    // The marked navigation buttons; the others must show light grey.
    QList<QPushButton*> Marked() const {
        QList<QPushButton*> out;
        // Buttons come back in navigationButtons() order; any button that is neither grey nor
        // light grey fails the test right here, not in the caller.
        for (QPushButton* b : h.app->MAINP->navigationButtons()) {
            const Rgb c = ButtonColour(b);
            if (c == kGrey) {
                out << b;
            } else {
                EXPECT_EQ(c, kLightGrey) << b->text().toStdString();
            }
        }
        return out;
    }

    AppHarness h;
};

TEST_F(PanelsTest, SwitchPanelShowsOnePanelAndMarksItsButton) {
    const MainPanel& m = *h.app->MAINP;
    struct Case {
        int index;
        QStringList shown;
        QList<QPushButton*> marked;
    } const cases[] = {
        {2, {"PARAP"}, {m.buttonPara}},
        {3, {"TTP"}, {m.buttonTeachTable}},
        {4, {"PGROUP"}, {m.buttonColorGroups}},
        {5, {"RECP"}, {m.buttonRecorder}},
        {6, {"CALIBP1"}, {m.buttonCalibrate}},
        {7, {"TAP"}, {m.buttonTableAttr}},
        {8, {"CALIBP2"}, {m.buttonCalibrate}},
        {0, {}, {}},
        {9, {}, {}},
        {1, {"INTERFACEP"}, {m.buttonConnect}},
    };
    // The cases cover both calibration indices (6 and 8 mark the same button) and the indices 0
    // and 9, which show no panel and mark no button; the list ends on index 1.
    for (const Case& c : cases) {
        // Re-enabling both connection buttons before every switch makes the Dimmed checks below
        // reflect what this SwitchPanel call did, not what an earlier case left behind.
        h.app->INTERFACEP->buttonAccept->setEnabled(true);
        h.app->INTERFACEP->buttonChangeBaudrate->setEnabled(true);
        SwitchPanel(*h.app, c.index);
        EXPECT_EQ(Shown(), c.shown) << c.index;
        EXPECT_EQ(Marked(), c.marked) << c.index;
        EXPECT_EQ(Dimmed(h.app->INTERFACEP->buttonAccept), c.index == 1) << c.index;
        EXPECT_EQ(Dimmed(h.app->INTERFACEP->buttonChangeBaudrate), c.index == 1) << c.index;
    }
    // The eight work panels share one place, the data panel has its own.
    for (QWidget* w : WorkPanels())
        EXPECT_EQ(w->pos(), QPoint(8, 119)) << w->objectName().toStdString();
    // The data panel is not one of the switched work panels and keeps its own position.
    EXPECT_EQ(h.app->DATAP->pos(), QPoint(288, 63));
    EXPECT_EQ(h.app->MAINP->windowTitle(), QStringLiteral("VARNEK-Zodaz V6.4"));
    // The navigation buttons of the main panel do the same.
    h.app->MAINP->buttonTeachTable->click();
    EXPECT_EQ(Shown(), QStringList{"TTP"});
    // RunFlag is raised first so the check after the click shows that the connect button clears
    // it.
    h.app->RunFlag = 1;
    h.app->MAINP->buttonConnect->click();
    EXPECT_EQ(Shown(), QStringList{"INTERFACEP"});
    EXPECT_EQ(h.app->RunFlag, 0);
}

TEST_F(PanelsTest, BusyStateDimsExactlyTheControlsThatStartAnExchange) {
    App& a = *h.app;
    // Controls of the other panels are expected here too; the comparison can only pass if they are
    // descendants of the main panel, since the dimmed set is built only from its children.
    const QSet<QWidget*> busy{a.MAINP->selectRam,          a.MAINP->selectEeprom,
                              a.MAINP->selectFile,         a.MAINP->buttonSend,
                              a.MAINP->buttonGet,          a.MAINP->buttonGo,
                              a.PARAP->calcmode,           a.INTERFACEP->buttonTryToConnect,
                              a.INTERFACEP->baudRate,      a.CALIBP1->buttonCalcCF,
                              a.CALIBP1->buttonSendCF,     a.CALIBP1->buttonGetCF,
                              a.CALIBP2->buttonCalcOffset, a.CALIBP2->buttonSendOffset,
                              a.CALIBP2->buttonGetOffset,  a.RECP->selectDataRec,
                              a.RECP->buttonSelRecFile,    a.RECP->buttonStartRecord,
                              a.RECP->buttonStartTrigRec};
    const QList<QWidget*> all = a.MAINP->findChildren<QWidget*>();
    QHash<QWidget*, bool> before;
    // Enabled state per widget before busy, so controls that were already disabled are not counted
    // as dimmed and can be checked for restoration at the end.
    for (QWidget* w : all) before[w] = w->isEnabled();

    SetBusy(a, 1);
    QSet<QWidget*> dimmed;  // the controls themselves, not their parts
    for (QWidget* w : all)
        if (before[w] && !w->isEnabled()) dimmed.insert(w);
    // The loop runs over a copy because it removes from the set it would otherwise be iterating.
    for (QWidget* w : QSet<QWidget*>(dimmed)) {
        // A disabled child also reports itself disabled, so a widget whose ancestor was dimmed too
        // is dropped; for example, the inner parts of a spin box count once, as the spin box.
        for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget())
            if (dimmed.contains(up)) {
                dimmed.remove(w);
                break;
            }
    }
    EXPECT_EQ(dimmed, busy);
    // Stop must stay usable while busy; the checks below show that navigation and these parameter
    // controls do too.
    EXPECT_FALSE(Dimmed(a.MAINP->buttonStop));
    for (QPushButton* b : a.MAINP->navigationButtons()) EXPECT_FALSE(Dimmed(b));
    for (QWidget* w :
         QList<QWidget*>{a.PARAP->power, a.PARAP->pmode, a.PARAP->trigger, a.PARAP->maxcolNo})
        EXPECT_FALSE(Dimmed(w));
    // The operator can still move around and stop.
    a.MAINP->buttonPara->click();
    EXPECT_TRUE(a.PARAP->isVisible());
    a.RunFlag = 1;
    a.MAINP->buttonStop->click();
    EXPECT_EQ(a.RunFlag, 0);

    // Clearing busy must restore each widget's own earlier state, including widgets that were
    // disabled before, rather than enabling everything.
    SetBusy(a, 0);
    for (QWidget* w : all) EXPECT_EQ(w->isEnabled(), before[w]) << w->objectName().toStdString();
}

// Clicking the checked RAM button keeps RAM; unchecking FILE or EEPROM falls back to RAM. After
// every step exactly one button is checked, and it matches TransferTarget.
TEST_F(PanelsTest, TargetButtonsStayExclusiveAndFallBackToRam) {
    MainPanel& m = *h.app->MAINP;
    struct Step {
        QPushButton* clicked;
        Word target;
    } const steps[] = {
        {m.selectRam, TargetRam},  // RAM off: stays on
        {m.selectEeprom, TargetEeprom}, {m.selectFile, TargetFile},
        {m.selectFile, TargetRam},                                    // FILE off: RAM
        {m.selectEeprom, TargetEeprom}, {m.selectEeprom, TargetRam},  // EEPROM off: RAM
        {m.selectEeprom, TargetEeprom}, {m.selectRam, TargetRam},
    };
    for (const Step& s : steps) {
        s.clicked->click();
        EXPECT_EQ(h.app->transfer.TransferTarget, s.target) << s.clicked->text().toStdString();
        EXPECT_EQ(m.selectRam->isChecked(), s.target == TargetRam);
        EXPECT_EQ(m.selectEeprom->isChecked(), s.target == TargetEeprom);
        EXPECT_EQ(m.selectFile->isChecked(), s.target == TargetFile);
    }
}

// Closing the main window must both stop the running loop (RunFlag 0) and emit quitRequested
// exactly once.
TEST_F(PanelsTest, ClosingTheMainPanelEndsLoopAndProgram) {
    QSignalSpy quit(h.app.get(), &App::quitRequested);
    h.app->RunFlag = 1;
    h.app->MAINP->close();
    EXPECT_EQ(h.app->RunFlag, 0);
    EXPECT_EQ(quit.count(), 1);
}

// Each case builds its own App, so the layout of one brand cannot leak into the next.
TEST(Panels, BrandingBlockFollowsTheBrandLayout) {
    struct Case {
        int brand;
        QPoint title;
        int titlePoints;
        int texts;
        Rgb textColour;
        Rgb decoration;  // kTransparent: left as it was
        bool logo;
        QPoint logoAt;
        bool picture;  // the program carries only the first brand's picture
    } const cases[] = {
        {1, {323, 29}, 19, 4, 0xFFFFFF, 0x0080FF, true, {325, 6}, true},
        {2, {15, 18}, 20, 4, 0x000000, 0xFFFFFF, true, {705, 5}, false},
        {3, {285, 18}, 22, 4, 0x000000, 0xFFFFFF, true, {710, 5}, false},
        {7, {286, 20}, 22, 1, 0x000000, kTransparent, false, {}, false},
    };
    for (const Case& c : cases) {
        ScriptedPopups popups;
        QTemporaryDir dir;
        App app(popups, dir.path());
        // The decoration colour is taken before drawing, so for brand 7, whose decoration is
        // kTransparent, the test checks that the colour is unchanged.
        const QColor before = app.MAINP->decoration->palette().color(QPalette::Window);
        DrawBranding(app, c.brand);
        const MainPanel& m = *app.MAINP;
        ASSERT_EQ(m.brandTexts.size(), c.texts) << c.brand;
        QLabel* title = m.brandTexts[0];
        EXPECT_EQ(title->text(), QStringLiteral("VARNEK-Zodaz V6.4"));
        EXPECT_EQ(title->pos(), c.title) << c.brand;
        EXPECT_EQ(title->font().pointSize(), c.titlePoints) << c.brand;
        for (QLabel* text : m.brandTexts)
            EXPECT_EQ(FromQColor(text->palette().color(QPalette::WindowText)), c.textColour)
                << c.brand;
        // Only brand 7 fills the title's background.
        EXPECT_EQ(title->autoFillBackground(), c.brand == 7);
        const QColor decoration = m.decoration->palette().color(QPalette::Window);
        EXPECT_EQ(decoration, c.decoration == kTransparent ? before : ToQColor(c.decoration))
            << c.brand;
        // isVisibleTo asks whether the logo would be shown together with the main panel, whether
        // or not that window is on screen.
        EXPECT_EQ(m.logo->isVisibleTo(app.MAINP.get()), c.logo) << c.brand;
        if (c.logo) {
            EXPECT_EQ(m.logo->pos(), c.logoAt) << c.brand;
            // Only brand 1 finds a picture among the program's own; the other brands show an empty
            // pixmap.
            EXPECT_EQ(!m.logo->pixmap().isNull(), c.picture) << c.brand;
        }
    }
    // A picture file of the same name in the program's directory is shown instead of the
    // program's own, whatever its format.
    for (const char* format : {"PNG", "BMP"}) {
        // A fresh directory and App per format, so each run finds only its own picture file.
        ScriptedPopups popups;
        QTemporaryDir dir;
        // A 7×5 size that the program's own picture need not share, so the pixmap size tells which
        // picture was loaded.
        QImage own(7, 5, QImage::Format_RGB32);
        own.fill(Qt::magenta);
        // The file always carries the .png name, even when it is written as BMP, so the test shows
        // that the name finds the file whatever its contents' format.
        ASSERT_TRUE(own.save(QDir(dir.path()).filePath(QStringLiteral("logo1.png")), format));
        App app(popups, dir.path());
        DrawBranding(app, 1);
        EXPECT_EQ(app.MAINP->logo->pixmap().size(), QSize(7, 5)) << format;
    }
}

TEST_F(PanelsTest, RightClickShowsTheControlsHelp) {
    App& a = *h.app;
    const QString target =
        QStringLiteral(" Select source respectively the target for the parameter transfer.");
    struct Case {
        QWidget* control;
        QString title;
        QString text;
    } const cases[] = {
        {a.MAINP->selectRam, "INFO!", target},
        {a.MAINP->selectEeprom, "INFO!", target},
        {a.MAINP->selectFile, "INFO!", target},
        {a.MAINP->buttonTableAttr, "Info", " Switch to table attributes."},
        {a.MAINP->buttonColorGroups, "INFO!", " Swicht to color groups."},
        {a.MAINP->buttonPara, "INFO!", " Switch to sensor parameters."},
        {a.MAINP->buttonConnect, "INFO!", " Switch to connection settings."},
        {a.MAINP->buttonGet, "INFO!",
         " Sensor or file parameters are transferred to the PC-User-Interface. \n The source of "
         "the parameter "
         "transfer is determined by the select button (RAM, EEPROM, FILE). \n\n Shortcut Key: "
         "F10. "},
        {a.INTERFACEP->buttonAccept, "INFO!",
         " Accept settings for communication \n and switch to parapanel. "},
        {a.INTERFACEP->baudRate, "INFO!",
         "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust "
         "work with the same Baudrate. "},
        {a.PARAP->integral, "INFO!",
         " Select the number (0...250) of values \n over which the raw signal is integrated."},
        {a.PGROUP->buttonResetGroupTable, "INFO!",
         " Reset the GROUP TABLE. \n All cells are set to 0."},
    };
    for (const Case& c : cases) {
        // helpFor returns an optional title/text pair; a control without help would fail the
        // ASSERT and stop the test.
        const auto help = a.help.helpFor(c.control);
        ASSERT_TRUE(help.has_value()) << c.text.toStdString();
        EXPECT_EQ(help->first, c.title);
        EXPECT_EQ(help->second, c.text);
    }
    // A real right click on a target button shows it, and changes no target.
    QTest::mouseClick(a.MAINP->selectEeprom, Qt::RightButton);
    ASSERT_EQ(h.popups.messages().size(), 1);
    EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("INFO!"));
    EXPECT_EQ(h.popups.messages()[0].text, target);
    // The target is still RAM, the start target, so the right click did not select EEPROM.
    EXPECT_EQ(a.transfer.TransferTarget, TargetRam);
}

}  // namespace
}  // namespace varnek::apptest
