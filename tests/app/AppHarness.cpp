/*
 * Supplies helpers that act for the operator and read back what is on screen, plus AppHarness.
 * AppHarness owns a temporary program directory, the simulated sensor model, its TCP or
 * pseudo-terminal endpoint and the App under test. MakeApp builds the App and wraps its status
 * hook to record each status text. PrepareSensor must run before StartProgram so that the
 * ComSettings.cfg it writes is in place, and Start calls them in that order. The free functions
 * build parameter sets and turn them into the forms the program holds or writes.
 */
#include "AppHarness.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "app/settings/SettingsPanel.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek::apptest {

// SetValue alone emits nothing, so the signal is raised here to run the panel's commit path.
void Commit(ValueRing* ring, Word value) {
    ring->SetValue(value);
    emit ring->committed();
}

void Commit(WordSpin* spin, Word value) {
    spin->SetValue(value);
    emit spin->committed();
}

// Makes the cell active, writes it through TableCells, then emits the signal the delegate raises
// after an operator edit.
void EditCell(WordTable* table, int column, int row, Word value) {
    SetActiveTableCell(table, column, row);
    SetTableCellVal(table, column, row, value);
    emit table->cellValueChanged(column, row);
}

void PickTransferTarget(App& app, Word target) {
    // RAM is clicked even when it is already chosen.
    if (app.transfer.TransferTarget == target && target != TargetRam) return;
    QPushButton* button = target == TargetRam      ? app.MAINP->selectRam
                          : target == TargetEeprom ? app.MAINP->selectEeprom
                                                   : app.MAINP->selectFile;
    button->click();
}

Rgb ButtonColour(const QAbstractButton* button) {
    // The face is painted from the button's style sheet (its first background colour).
    static const QRegularExpression face(QStringLiteral("background-color:\\s*(#[0-9a-fA-F]{6})"));
    const auto m = face.match(button->styleSheet());
    return m.hasMatch() ? FromQColor(QColor(m.captured(1))) : kTransparent;
}

QString ShownTitle(const QTableWidget* table, int column) {
    // Header items count from 0; a column without a header item reads as empty.
    const QTableWidgetItem* item = table->horizontalHeaderItem(column - 1);
    return item == nullptr ? QString() : item->text();
}

bool Dimmed(const QWidget* w) {
    return !w->isEnabled();
}

AppHarness::AppHarness() {
    EXPECT_TRUE(dir.isValid());
    MakeApp(App::LinkStart::FirstAttempt);
}

void AppHarness::MakeApp(App::LinkStart linkStart) {
    // The old App is destroyed before the new one is built, so two Apps never exist at once.
    app.reset();
    statusShown.clear();
    app = std::make_unique<App>(popups, dir.path(), linkStart);
    // The protocol's 3.0 s and 5.0 s would only slow the suite down.
    app->transport.answerTimeout = 0.3;
    app->transport.identifyTcpTimeout = 0.5;
    app->transport.tcpConnectTimeout = 0.5;
    // The program's own hook is kept and called first, so the status displays still update; each
    // call also records which panels were visible at that moment.
    const auto show = app->transport.hooks.showLinkStatus;
    app->transport.hooks.showLinkStatus = [this, show](const QString& text) {
        show(text);
        statusShown.append({text, app->PARAP->isVisible(), app->DATAP->isVisible()});
    };
}

AppHarness::~AppHarness() = default;

QString AppHarness::path(const char* fileName) const {
    return dir.filePath(QString::fromLatin1(fileName));
}

void AppHarness::writeFile(const char* fileName, const QByteArray& bytes) const {
    QFile f(path(fileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray AppHarness::readFile(const char* fileName) const {
    QFile f(path(fileName));
    // A missing or unreadable file reads as empty.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void AppHarness::PrepareSensor(Line line) {
    if (line == Line::Tcp) {
        tcp = std::make_unique<sim::TcpSensorServer>(model);
        ASSERT_TRUE(tcp->listen()) << tcp->errorString().toStdString();
        // The port comes from the server's own listening socket, so each run reaches its own
        // server.
        writeFile("ComSettings.cfg",
                  "1\r\n1\r\n1\r\n127.0.0.1\r\n" + QByteArray::number(tcp->port()) + "\r\n");
    } else {
        pty = std::make_unique<sim::PtySensorPort>(model);
        ASSERT_TRUE(pty->open()) << pty->errorString().toStdString();
        // Maps COM port kSimComPort to the pseudo-terminal's slave path, so the program opens it
        // by number.
        app->transport.portMap.SetEntry(kSimComPort, pty->slavePath());
        writeFile("ComSettings.cfg",
                  "0\r\n" + QByteArray::number(kSimComPort) + "\r\n1\r\n\r\n\r\n");
    }
}

void AppHarness::Start(Line line) {
    PrepareSensor(line);
    StartProgram(*app);
}

void AppHarness::StartOffline() {
    app->transport.portMap.SetEntry(1, QString());
    StartProgram(*app);
    // The start-up's status texts and pop-ups are cleared, so a test sees only what follows.
    statusShown.clear();
    popups.shown.clear();
}

bool AppHarness::StatusIs(const QString& text) const {
    return app->DATAP->status->text() == text && app->INTERFACEP->status->text() == text;
}

bool AppHarness::InFailureState() const {
    return StatusIs(QStringLiteral("TIMEOUT")) && app->RunFlag == 0 && app->link.LinkOk() == 0 &&
           app->INTERFACEP->isVisible() && !app->PARAP->isVisible() &&
           Dimmed(app->INTERFACEP->buttonAccept);
}

sim::ParameterSet DistinctParameters() {
    sim::ParameterSet p;
    //          Power Pmode Avg Eval Integ Intlim Maxcol Out Trig Ext Calc DynLo DynHi Grp Hold
    //          Res15
    p.header = {700, 0, 8, 1, 20, 30, 6, 1, 3, 0, 1, 1100, 2900, 1, 5, 0xBEEF};
    for (int r = 0; r < sim::kTeachRows; ++r) {
        const Word w = static_cast<Word>(r);
        // Row r holds 100+r, 200+r, 30+r, 1500+r, 40+r and r mod 4; row 5 gives 105, 205, 35,
        // 1505, 45, 1.
        p.rows[static_cast<std::size_t>(r)] = {Word(100 + w),  Word(200 + w), Word(30 + w),
                                               Word(1500 + w), Word(40 + w),  Word(w % 4)};
    }
    return p;
}

SensorSettings SettingsOf(const sim::ParameterSet& p) {
    SensorSettings s;
    s.words = p.header;
    return s;
}

Ctt CttOf(const sim::ParameterSet& p) {
    Ctt c;
    for (int r = 0; r < kCttRows; ++r) {
        // Only the first kCttRows rows are used; their first kCttValuesPerRow words become values
        // and word 5 becomes the group.
        const auto& row = p.rows[static_cast<std::size_t>(r)];
        for (int k = 0; k < kCttValuesPerRow; ++k)
            c.CttValues[r][k] = row[static_cast<std::size_t>(k)];
        c.CttGroups[r] = row[5];
    }
    return c;
}

QByteArray ParameterFileBytes(const sim::ParameterSet& p) {
    QByteArray out;
    const auto line = [&out](Word w) {
        // Each word is right-justified to ten characters and ended by CR LF, so 700 becomes seven
        // spaces and then 700; header words come first, then every row in order.
        out += QByteArray::number(w).rightJustified(10, ' ') + "\r\n";
    };
    for (Word w : p.header) line(w);
    for (const auto& row : p.rows)
        for (Word w : row) line(w);
    return out;
}

QList<Word> Repeat(Word command, int times) {
    return QList<Word>(times, command);
}

}  // namespace varnek::apptest
