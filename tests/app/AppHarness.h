// The whole program against the simulated sensor: a fresh App in a temporary program
// directory, scripted pop-ups, the sensor on TCP loopback or on a pseudo-terminal, and the
// helpers that stand in for the operator's hand.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/App.h"
#include "core/ParameterImage.h"
#include "core/Popups.h"
#include "sim/PtySensorPort.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"
#include "toolkit/Colours.h"

class QAbstractButton;
class QTableWidget;
class QWidget;

namespace varnek {

class ValueRing;
class WordSpin;
class WordTable;

namespace apptest {

// ----- The operator's hand -------------------------------------------------------------------
// Chooses a value and commits it, as a pick from the list or Enter in the field does.
void Commit(ValueRing* ring, Word value);
void Commit(WordSpin* spin, Word value);
// Types a value into a grid cell and leaves it.
void EditCell(WordTable* table, int column, int row, Word value);
// Clicks the RAM, EEPROM or FILE button so that `target` is chosen (a chosen EEPROM or FILE
// clicked again would fall back to RAM, so it is clicked only when not chosen yet).
void PickTransferTarget(App& app, Word target);

// ----- What the operator sees ----------------------------------------------------------------
// The face colour of a button (0xRRGGBB).
Rgb ButtonColour(const QAbstractButton* button);
// The column title the header shows (empty while it is switched off).
QString ShownTitle(const QTableWidget* table, int column);
bool Dimmed(const QWidget* w);

// One status text as it appeared, with what was in view at that moment.
struct StatusShown {
    QString text;
    bool settingsPanelShown = false;
    bool dataPanelShown = false;
};

enum class Line { Tcp, Serial };

// The COM-port number the pseudo-terminal is reached by.
inline constexpr Word kSimComPort = 250;

class AppHarness {
public:
    AppHarness();
    ~AppHarness();

    QString path(const char* fileName) const;
    void writeFile(const char* fileName, const QByteArray& bytes) const;
    QByteArray readFile(const char* fileName) const;

    // Replaces the program with a fresh one that opens its link as `linkStart` says (the
    // constructor's opens it with the first connection attempt); shortened time-outs and the
    // record of status texts as before.
    void MakeApp(App::LinkStart linkStart);

    // Brings the simulated sensor up on `line` and writes a "ComSettings.cfg" that reaches it.
    void PrepareSensor(Line line);
    // StartProgram against the sensor (PrepareSensor first).
    void Start(Line line);
    // StartProgram with COM port 1 reaching nothing: the attempt fails at once.
    void StartOffline();

    QList<Word> commands() const { return model.receivedCommands(); }
    // "TIMEOUT" on both status displays, the run flag down and the connection panel in front.
    bool InFailureState() const;
    // Both status displays show `text`.
    bool StatusIs(const QString& text) const;

    QTemporaryDir dir;
    sim::SensorModel model;
    std::unique_ptr<sim::TcpSensorServer> tcp;
    std::unique_ptr<sim::PtySensorPort> pty;
    ScriptedPopups popups;
    std::unique_ptr<App> app;
    QList<StatusShown> statusShown;
};

// A parameter set in which every word differs from the panels' start values and no rule of
// the settings panel changes anything.
sim::ParameterSet DistinctParameters();

// A settings word list and CTT as the program holds them, from a sensor parameter set.
SensorSettings SettingsOf(const sim::ParameterSet& p);
Ctt CttOf(const sim::ParameterSet& p);

// "Parameter.ini" as the program writes it for `p`.
QByteArray ParameterFileBytes(const sim::ParameterSet& p);

// Repeated commands, for expected frame sequences.
QList<Word> Repeat(Word command, int times);

}  // namespace apptest
}  // namespace varnek
