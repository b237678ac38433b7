/*
 * Builds the application object and resolves where its configuration files are read from.
 * ConfigPaths::At turns a ConfigLocation into file paths and one message for each
 * administrator-file copy that is not read. The two In overloads choose that location. The App
 * constructor can open the link early, then builds every panel, installs the transport's display
 * hooks and connects each subsystem's operations to the main panel's buttons. BuildPanels has to
 * run before the hooks and Connect calls, because those dereference the panel pointers. The
 * destructor releases the free-standing windows before the main panel.
 */
#include "app/App.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <qcustomplot.h>

#include "app/MainPanel.h"
#include "app/Navigation.h"
#include "app/acquisition/Acquisition.h"
#include "app/calibration/CalibrationCallbacks.h"
#include "app/calibration/CalibrationPanels.h"
#include "app/calibration/PasswordPanel.h"
#include "app/connection/Connection.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/DataPanel.h"
#include "app/display/DisplayRules.h"
#include "app/display/LiveDisplay.h"
#include "app/display/SidesViewPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/history/HistoryWindow.h"
#include "app/recorder/Recorder.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/SettingsRules.h"
#include "app/settings/TeachTablePanel.h"
#include "app/tableattr/TableAttrPanel.h"
#include "app/tableattr/TableAttributeFile.h"
#include "app/teach/MeanTeachPanel.h"
#include "app/teach/TeachOps.h"
#include "app/trace/TraceWindow.h"
#include "app/transfer/Transfer.h"
#include "core/FileNames.h"
#include "core/Popups.h"
#include "toolkit/QueuedReplot.h"
#include "toolkit/StripChart.h"

namespace varnek {

// The two administrator files are resolved as shared files: the path that is read, whether it
// exists, and the copies that are ignored.
ConfigPaths ConfigPaths::At(const ConfigLocation& where) {
    const ConfigLocation::SharedFile comPorts = where.Shared(files::kComPorts);
    const ConfigLocation::SharedFile password = where.Shared(files::kAccessPassword);
    ConfigPaths out{where.projectDir,
                    where.UserFile(files::kComSettings),
                    where.UserFile(files::kServerHistory),
                    where.UserFile(files::kStartupFile),
                    where.UserFile(files::kRecordFile),
                    comPorts.path,
                    password.path,
                    {}};
    const QString installation = where.installDirs.join(QStringLiteral(", "));
    // Each ignored copy gives one line. If the shared file exists, the line names the path that
    // takes precedence; otherwise it lists the installation directories, so installDirs {"A", "B"}
    // reads "(A, B)".
    for (const ConfigLocation::SharedFile* f : {&comPorts, &password})
        for (const QString& copy : f->ignored)
            out.notRead << (f->exists ? QStringLiteral("%1 is not read: %2 takes precedence.").arg(copy, f->path)
                                      : QStringLiteral("%1 is not read: this file is read from the installation "
                                                       "only (%2).")
                                            .arg(copy, installation));
    return out;
}

ConfigPaths ConfigPaths::In(const QString& projectDir) {
    const ConfigLocation program = ConfigLocation::ForThisProgram();
    // The QDir comparison lets an equivalent spelling of the program's own directory keep its
    // installation directories. Any other directory is treated as a whole installation by itself.
    return At(QDir(projectDir) == QDir(program.projectDir) ? program
                                                           : ConfigLocation::InOneDirectory(projectDir));
}

ConfigPaths ConfigPaths::In(const QString& projectDir, const QStringList& installDirs) {
    // The brace list builds a ConfigLocation from the project directory and the installation
    // directories given.
    return At({projectDir, installDirs});
}

// The transport gets link and RunFlag, which the header declares before it, so both exist by then.
// TEACHP and TRACEW only keep their factory functions here, and nothing is built until first use.
App::App(Popups& p, const QString& projectDir, LinkStart linkStart)
    : popups(p),
      paths(ConfigPaths::In(projectDir)),
      transport(link, RunFlag, p),
      TEACHP([this] { return MakeMeanTeachPanel(*this); }),
      TRACEW([this] { return MakeTraceWindow(*this); }),
      help(p) {
    colourSpace.RowIndicatorColours = DefaultRowIndicatorColours();
    transfer.parameterFileDir = projectDir;
    InitWorkingWords(link);
    // With BeforePanels the link is opened before any widget exists; otherwise the first
    // connection attempt opens it.
    if (linkStart == LinkStart::BeforePanels) OpenLinkEarly(*this);
    BuildPanels();

    // The hook writes to the status fields of DATAP and INTERFACEP, so it can only work once
    // BuildPanels has made them.
    transport.hooks.showLinkStatus = [this](const QString& text) {
        for (QLineEdit* display : {DATAP->status, INTERFACEP->status}) {
            display->setText(text);
            display->setCursorPosition(0);  // show the start of a long identification text
        }
    };
    transport.hooks.showConnectionPanel = [this] { SwitchPanel(*this, kPanelInterface); };

    // The subsystems' operations, bound to their panels and to the main window's buttons.
    MainPanel& m = *MAINP;
    // The three toggle buttons follow the target: each of the three known values checks exactly
    // one of them, and any other value unchecks all three.
    connect(this, &App::transferTargetSelected, &m, [&m](Word target) {
        m.selectRam->setChecked(target == TargetRam);
        m.selectEeprom->setChecked(target == TargetEeprom);
        m.selectFile->setChecked(target == TargetFile);
    });
    connect(this, &App::colourGroupsOffered, &m, [&m](bool offered) { m.buttonColorGroups->setVisible(offered); });
    ConnectNavigation(*this);
    ConnectConnectionCallbacks(*this, m.buttonConnect);
    ConnectTransferCallbacks(*this, {m.selectRam, m.selectEeprom, m.selectFile, m.buttonSend, m.buttonGet});
    ConnectSettingsCallbacks(*this);
    ConnectDisplayCallbacks(*this);
    ConnectLiveDisplayCallbacks(*this);
    ConnectColourSpaceGraphCallbacks(*this);
    ConnectRecorderCallbacks(*this, m.buttonRecorder);
    ConnectCalibrationCallbacks(*this);
    ConnectTableAttrCallbacks(*this);
    ConnectTeachCallbacks(*this);
    ConnectAcquisitionCallbacks(*this, m.buttonGo, m.buttonStop);
    ConnectTraceWindow(*this, &m);
    ConnectHistoryWindow(*this, RECP->buttonHistory);

    connect(MAINP.get(), &MainPanel::closeRequested, this, [this] {
        // RunFlag is cleared before quitRequested is emitted, so a loop that is still running sees
        // the stop at its next pass.
        RunFlag = 0;  // a running loop ends at its next pass
        emit quitRequested();
    });
    connect(MAINP.get(), &MainPanel::resized, this, [this] {
        // Keep the strip-chart traces drawn after a resize.
        DATAP->rgbStrip->RefreshTraces();
        DATAP->intensityStrip->RefreshTraces();
    });
}

// PASSWORDP has the main panel as its Qt parent. Deleting it first removes it from the parent's
// children. If MAINP went first, it would delete the panel and leave the unique_ptr pointing at a
// deleted object.
App::~App() {
    // Children first: the free-standing panels, then the main panel with its work panels.
    HISTW.reset();
    TRACEW.reset();
    PASSWORDP.reset();
    P3SIDESVIEW.reset();
    GRPBIGP.reset();
    COLBIGP.reset();
    TEACHP.reset();
    MAINP.reset();
}

void App::BuildPanels() {
    // Created in this order: the main panel, its child panels, then the free-standing ones.
    MAINP = std::make_unique<MainPanel>();
    MainPanel* m = MAINP.get();
    // These child panels are raw pointers that the main panel owns through Qt parenting, and they
    // are freed with MAINP.
    PARAP = new SettingsPanel(m);
    TTP = new TeachTablePanel(m);
    DATAP = new DataPanel(m);
    TAP = new TableAttrPanel(m);
    INTERFACEP = new ConnectionPanel(m);
    PGROUP = new GroupPanel(m);
    RECP = new RecorderPanel(m);
    CALIBP1 = new CalibrationPanel(m);
    CALIBP2 = new OffsetPanel(m);
    GRAPHP = new GraphPanel(m);
    COLBIGP = std::make_unique<BigDisplayPanel>(QStringLiteral("COLBIGP"), QStringLiteral("C-No:"));
    GRPBIGP = std::make_unique<BigDisplayPanel>(QStringLiteral("GRPBIGP"), QStringLiteral("GRP"));
    P3SIDESVIEW = std::make_unique<SidesViewPanel>();
    PASSWORDP = std::make_unique<PasswordPanel>(m);

    // Every work panel starts hidden; SwitchPanel shows one of them at a time.
    for (QWidget* w : QList<QWidget*>{PARAP, TTP, INTERFACEP, TAP, PGROUP, RECP, CALIBP1, CALIBP2}) {
        m->PlaceInWorkArea(w);
        w->hide();
    }
    // The display panels are registered with the main panel, so resizeEvent keeps them sized to
    // the display area.
    for (QWidget* w : QList<QWidget*>{DATAP, GRAPHP}) {
        m->PlaceInDisplayArea(w);
        w->hide();
    }

    // A QCustomPlot queues a whole redraw of itself when it is made. Our plots are drawn by
    // their QueuedReplot when first shown, so that redraw is dropped: the plots that are not
    // in view at start are not drawn (nor given paint buffers), the ones in view once.
    for (QWidget* top : QList<QWidget*>{m, COLBIGP.get(), GRPBIGP.get(), P3SIDESVIEW.get(), PASSWORDP.get()})
        for (QCustomPlot* plot : top->findChildren<QCustomPlot*>())
            if (plot->findChild<QueuedReplot*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
                QCoreApplication::removePostedEvents(plot, QEvent::MetaCall);
}

// Each call adds one entry to the help table under the fixed title "INFO!".
void App::Info(QWidget* control, const QString& text) { help.add(control, QStringLiteral("INFO!"), text); }

}  // namespace varnek
