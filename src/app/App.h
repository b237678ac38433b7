// The application object: owns every record of the program (the link's records, the run flag,
// the transfer target, the row colours, ...) and all sixteen panels, and wires the panels'
// callbacks to the operations. Nothing is global: a test builds a fresh App of its own.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "core/AccessPassword.h"
#include "core/ConfigLocation.h"
#include "core/ParameterImage.h"
#include "core/Transport.h"
#include "toolkit/Colours.h"
#include "toolkit/HelpTable.h"
#include "toolkit/QueuedDisplays.h"

namespace varnek {

class BigDisplayPanel;
struct LiveFrameProbe;
class CalibrationPanel;
class ConnectionPanel;
class DataPanel;
class GraphPanel;
class GroupPanel;
class HistoryWindow;
class MainPanel;
class MeanTeachPanel;
class OffsetPanel;
class PasswordPanel;
class Popups;
class RecorderPanel;
class SettingsPanel;
class SidesViewPanel;
class TableAttrPanel;
class TeachTablePanel;
class TraceWindow;

// Work panel indices.
enum PanelIndex : int {
    kPanelInterface = 1,
    kPanelPara = 2,
    kPanelTeachTable = 3,
    kPanelGroups = 4,
    kPanelRecorder = 5,
    kPanelCalibration = 6,
    kPanelTableAttr = 7,
    kPanelOffset = 8,
};

inline constexpr Word TargetRam = 1;
inline constexpr Word TargetEeprom = 2;
inline constexpr Word TargetFile = 3;

inline constexpr int kRowIndicatorColours = 45;
inline constexpr int kDiagonalPoints = 4096;
inline constexpr int kHistoryFrames = 100;
inline constexpr int kHistoryValues = 3 * kHistoryFrames;

// Where the configuration files live (the rule is ConfigLocation's): per-user files in
// ProjectDir, the administrator's files ("ComPorts.cfg", "AccessPassword.cfg") in the
// installation.
struct ConfigPaths {
    QString ProjectDir;
    QString comSettings;
    QString serverHistory;
    QString startupFile;
    QString recordFile;
    QString comPorts;
    QString accessPassword;
    // Copies of the administrator's files that exist but are not read (another installation
    // directory takes precedence, or a per-user copy), one line each for the error output.
    QStringList notRead;

    static ConfigPaths At(const ConfigLocation& where);
    // The running program's own ProjectDir (ChooseProjectDir) gets the program's installation
    // directories; any other directory, as tests use, is a self-contained installation of its
    // own. `installDirs` given: those hold the administrator's files.
    static ConfigPaths In(const QString& projectDir);
    static ConfigPaths In(const QString& projectDir, const QStringList& installDirs);
};

// A free-standing window made when it is first used: get(), `->` and `*` make it (with the
// function given) the first time; made() tells whether that has happened.
template <class T>
class MadeOnFirstUse {
public:
    explicit MadeOnFirstUse(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}
    T* get() {
        if (!made_) made_ = make_();
        return made_.get();
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    bool made() const { return made_ != nullptr; }
    void reset() { made_.reset(); }

private:
    std::function<std::unique_ptr<T>()> make_;
    std::unique_ptr<T> made_;
};

class App : public QObject {
    Q_OBJECT
public:
    // When the link to the sensor is first opened.
    enum class LinkStart {
        FirstAttempt,   // by the first connection attempt (InitApplication)
        BeforePanels,   // the program's start: OpenLinkEarly, before the panels are built
    };
    // Builds the panels in their order and places and connects every callback. Nothing is
    // shown and nothing is read from disk yet (but for OpenLinkEarly's "ComSettings.cfg" and
    // "ComPorts.cfg"): that is InitApplication's work.
    App(Popups& popups, const QString& projectDir, LinkStart linkStart = LinkStart::FirstAttempt);
    ~App() override;

    Popups& popups;
    ConfigPaths paths;

    // Records shared by every subsystem: the link's records, the run flag that every loop
    // watches, the transport.
    LinkRecords link;
    Word RunFlag = 0;
    Transport transport;

    // Records kept by one subsystem each (the others may read them).
    struct ConnectionRecords {
        QByteArray SensorId;                    // the 36 bytes of the identification answer
        bool machinePortsListed = false;        // the COM-port list holds the machine's ports
        // The link OpenLinkEarly opened (its settings and device), until the first connection
        // attempt takes it over; `stopSentAt`: Timer() when the stream was stopped on it, or -1.
        struct EarlyLink {
            bool begun = false;
            LinkSettings settings;
            QString device;
            double stopSentAt = -1;
        } early;
    } connection;
    struct TransferRecords {
        Word TransferTarget = TargetRam;
        QString parameterFileDir;               // where the parameter-file dialog starts
    } transfer;
    struct SettingsRecords {
        QPoint groupTableActiveCell{1, 1};      // last active cell of the group table
    } settings;
    // Live mode's records, written for each frame and read by the displays and graphs.
    struct LiveRecords {
        // The last 100 frames, three values each, oldest first: (Red, Green, Blue) and
        // (Int, upper, lower band limit). Zero at start, never cleared.
        std::array<double, kHistoryValues> RgbHistory{};
        std::array<double, kHistoryValues> IntensityBandHistory{};
        Rgb CurrentColour = 0;                  // colour of the latest frame
        QueuedDisplays displays;                // numbers and bars of the live loops
        LiveFrameProbe* probe = nullptr;        // measuring only: times each live frame's work
    } live;
    // The colour-space graphs' figures: each teach-table row's colour, the diagonal.
    struct ColourSpaceRecords {
        std::array<int, kRowIndicatorColours> RowIndicatorColours{};
        std::array<Word, kDiagonalPoints> DiagonalX{};
        std::array<Word, kDiagonalPoints> DiagonalY{};
    } colourSpace;
    struct RecorderRecords {
        QString RecordFilePath;
    } recorder;
    struct CalibrationRecords {
        AccessPassword accessPassword;          // guards the offset panel
    } calibration;

    // Panels. The main panel owns its child panels; the free-standing ones are owned here.
    std::unique_ptr<MainPanel> MAINP;
    SettingsPanel* PARAP;
    TeachTablePanel* TTP;
    DataPanel* DATAP;
    TableAttrPanel* TAP;
    ConnectionPanel* INTERFACEP;
    GroupPanel* PGROUP;
    RecorderPanel* RECP;
    CalibrationPanel* CALIBP1;
    OffsetPanel* CALIBP2;
    GraphPanel* GRAPHP;
    // The mean-value teach panel, made when it is first used (MakeMeanTeachPanel): most
    // sessions never open it, and building it is a noticeable part of the start.
    MadeOnFirstUse<MeanTeachPanel> TEACHP;
    std::unique_ptr<BigDisplayPanel> COLBIGP;
    std::unique_ptr<BigDisplayPanel> GRPBIGP;
    std::unique_ptr<SidesViewPanel> P3SIDESVIEW;
    std::unique_ptr<PasswordPanel> PASSWORDP;
    // The protocol trace for service staff (Ctrl+T); not one of the sixteen panels. Made when
    // first used: it collects nothing until it is opened, so a window made later holds what
    // one made at start would.
    MadeOnFirstUse<TraceWindow> TRACEW;
    // The record-history window (the recorder panel's HISTORY button; made on first use by
    // TheHistoryWindow); not one of the sixteen.
    std::unique_ptr<HistoryWindow> HISTW;

    HelpTable help;

    // Registers right-click help with the title "INFO!".
    void Info(QWidget* control, const QString& text);

signals:
    // The operator closed the main panel: the event loop is to end.
    void quitRequested();
    // The transfer target changed (SelectTransferTarget): the main window marks its button.
    void transferTargetSelected(Word target);
    // The calculation mode offers colour groups (or not): the main window shows (or hides) its
    // COLOR GROUPS button.
    void colourGroupsOffered(bool offered);

private:
    void BuildPanels();
};

// What the main window's navigation does for the subsystems (Navigation.cpp).

// Shows work panel `index` (1..8) and marks its navigation button; any other index only hides
// all work panels and unmarks every button.
void SwitchPanel(App& app, int index);

// Dims (1) or undims (0) every control of the busy table, then processes pending events so
// that the change is drawn before the operation starts.
void SetBusy(App& app, int flag);
// The busy state is on: a long operation runs, and nothing may start another exchange.
bool IsBusy(const App& app);

}  // namespace varnek
