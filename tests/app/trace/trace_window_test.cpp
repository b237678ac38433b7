// The protocol trace window as service staff use it: Ctrl+T from any window, the frames of a Get
// in its list, Clear, Save, and no tracing once it is closed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <functional>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/teach/MeanTeachPanel.h"
#include "app/trace/TraceWindow.h"
#include "core/Events.h"

namespace varnek::apptest {
namespace {

// Polls every 20 ms until the condition holds or `ms` runs out, then checks once more so a
// condition that turns true at the deadline still passes.
bool WaitFor(const std::function<bool()>& condition, int ms = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) WaitForEvents(std::chrono::milliseconds(20));
    return condition();
}

// Makes `window` the active window and presses Ctrl+T in it.
void CtrlT(QWidget* window) {
    // A hidden window cannot become active, so it is shown first; the ASSERT here ends only this
    // helper, and the caller goes on after a failure.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier);
}

// Returns the display text of one column for every row, top to bottom.
QStringList Column(const TraceWindow& w, int column) {
    QStringList out;
    for (int row = 0; row < w.model->rowCount(); ++row)
        out << w.model->index(row, column).data().toString();
    return out;
}

TEST(TraceWindow, CtrlTFromAnyWindowOpensItAndItListsTheFramesWhileOpen) {
    AppHarness h;
    h.Start(Line::Tcp);
    TraceWindow& trace = *h.app->TRACEW;
    ASSERT_FALSE(trace.isVisible());
    for (QWidget* window : QList<QWidget*>{h.app->MAINP.get(), h.app->TEACHP.get()}) {
        SCOPED_TRACE(window->objectName().toStdString());
        // Hidden before each press, so the visibility check shows that Ctrl+T in that window
        // opened it.
        trace.hide();
        CtrlT(window);
        EXPECT_TRUE(trace.isVisible());
    }

    QTest::mouseClick(h.app->MAINP->buttonGet, Qt::LeftButton);
    // 32 rows: the header request and answer, then a request and answer for each of 15 rows (30
    // rows named CmdGetRow).
    ASSERT_TRUE(WaitFor([&] { return trace.model->rowCount() == 32; })) << trace.model->rowCount();
    const QStringList directions = Column(trace, 1);
    const QStringList commands = Column(trace, 2);
    EXPECT_EQ(directions.mid(0, 4), QStringList({"TX", "RX", "TX", "RX"}));
    EXPECT_EQ(commands.first(), QStringLiteral("CmdGetHeader"));
    EXPECT_EQ(commands.count(QStringLiteral("CmdGetRow")), 30);
    // Row 31 is the answer to the last row request; its third word 000E is row 14, the 15th row
    // counted from 0.
    const QString lastWords = trace.model->index(31, 3).data().toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^00AA 0004 000E( [0-9A-F]{4}){15}$"))
                    .match(lastWords)
                    .hasMatch())
        << lastWords.toStdString() << ": the answer for row 14";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(trace.model->index(0, 0).data().toString())
                    .hasMatch());

    // Save: the list as text, one line per frame.
    h.popups.fileAnswers = {{2, h.path("trace.txt")}};
    // The file answer is queued before the click, so the Save dialog gets the path without user
    // input.
    QTest::mouseClick(trace.buttonSave, Qt::LeftButton);
    const QList<QByteArray> saved = h.readFile("trace.txt").split('\n');
    // 32 frame lines plus the empty piece after the final newline.
    ASSERT_EQ(saved.size(), 33);
    EXPECT_TRUE(saved[0].contains("  TX  CmdGetHeader     0055 0003 ")) << saved[0].constData();
    EXPECT_EQ(h.popups.lastFileRequest.title, QStringLiteral("TRACE"));

    QTest::mouseClick(trace.buttonClear, Qt::LeftButton);
    EXPECT_EQ(trace.model->rowCount(), 0);

    // Closed: nothing is traced any more.
    QTest::mouseClick(trace.buttonClose, Qt::LeftButton);
    EXPECT_FALSE(trace.isVisible());
    // Closing detaches the window from the transport, so the next Get leaves the list empty even
    // after AppendPending.
    EXPECT_EQ(h.app->transport.traceSink(), nullptr);
    QTest::mouseClick(h.app->MAINP->buttonGet, Qt::LeftButton);
    trace.AppendPending();
    EXPECT_EQ(trace.model->rowCount(), 0);
}

TEST(TraceWindow, TimeoutsAndDroppedBytesAndABoundedList) {
    AppHarness h;
    h.Start(Line::Tcp);
    TraceWindow& trace = *h.app->TRACEW;
    trace.Open();
    h.model.pushFault(
        {sim::FaultKind::LongAnswer, 40});  // the surplus is dropped before the next request
    h.model.setFaultForCommand(CmdGetRow, {sim::FaultKind::NoAnswer});
    QTest::mouseClick(h.app->MAINP->buttonGet, Qt::LeftButton);
    trace.AppendPending();
    const QStringList words = Column(trace, 3);
    // Five rows: header TX and RX, the dropped surplus of the long answer, the row request, and
    // its timeout.
    ASSERT_EQ(words.size(), 5) << words.join('\n').toStdString();
    // The dropped bytes belong to no command, so the command column shows "-".
    EXPECT_EQ(Column(trace, 2)[2], QStringLiteral("-")) << words.join('\n').toStdString();
    EXPECT_EQ(words[2], QStringLiteral("DROPPED 4 bytes: 0000 0000"));
    EXPECT_TRUE(words[4].startsWith(QStringLiteral("TIMEOUT after 0.3"))) << words[4].toStdString();
    EXPECT_TRUE(words[4].endsWith(QStringLiteral("s, no answer"))) << words[4].toStdString();

    // Only the last 10,000 lines stay.
    TraceEvent e;
    // kMaxLines + 5 events are added; only the newest kMaxLines stay, so the last row holds
    // command kMaxLines + 4, and the earlier rows from the Get are pushed out too.
    for (int i = 0; i < TraceWindow::kMaxLines + 5; ++i) {
        e.command = static_cast<Word>(i);
        trace.Trace(e);
    }
    trace.AppendPending();
    EXPECT_EQ(trace.model->rowCount(), TraceWindow::kMaxLines);
    EXPECT_EQ(trace.model->event(TraceWindow::kMaxLines - 1).command,
              static_cast<Word>(TraceWindow::kMaxLines + 4));
}

}  // namespace
}  // namespace varnek::apptest
