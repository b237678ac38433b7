// The record-history window as the operator uses it: opened from the recorder panel on the
// record file, damaged lines said, a range selected in the plot with its statistics, the jump
// to the next change of C-No, the CSV export, a recording followed while it runs, and a big
// file whose reading is cancelled.
#include "app/history/HistoryWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "core/Events.h"
#include "core/RecordHistory.h"
#include "toolkit/HistoryPlot.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"

namespace varnek::apptest {
namespace {

const QByteArray kTitle = "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tCOLOR\tdelta C\tTEMP\t\r\n";

// One data line of 2013-05-03.
QByteArray Line(int hour, int minute, int second, int red, int colourNo) {
    return QStringLiteral("05-03-2013\t%1:%2:%3\t%4\t2000\t300\t3000\t2900\t500\t%5\t-3\t35\r\n")
        .arg(hour)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(red)
        .arg(colourNo)
        .toLatin1();
}

// Two runs of 60 lines a second apart, an hour between them; red alternates 1000/1010. C-No
// changes from 1 to 2 at 14:00:20 (file line 22) and from 2 to 3 at 15:00:10.
QByteArray TwoRuns() {
    QByteArray bytes = kTitle;
    for (int i = 0; i < 60; ++i) bytes += Line(14, 0, i, i % 2 ? 1010 : 1000, i < 20 ? 1 : 2);
    for (int i = 0; i < 60; ++i) bytes += Line(15, 0, i, i % 2 ? 1010 : 1000, i < 10 ? 2 : 3);
    return bytes;
}

class HistoryWindowTest : public ::testing::Test {
protected:
    HistoryWindow& win() { return *h.app->HISTW; }
    HistoryPlot& plot() { return *win().plot; }
    RecorderPanel& rec() { return *h.app->RECP; }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // RECORDER on the main window, then HISTORY on the recorder panel.
    void OpenHistory() {
        Click(h.app->MAINP->buttonRecorder);
        Click(rec().buttonHistory);
        ASSERT_TRUE(win().isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win()));
        plot().replot(QCustomPlot::rpImmediateRefresh);
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) {
        QMouseEvent e(type, at, plot().mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      modifiers);
        QApplication::sendEvent(&plot(), &e);
    }
    // Shift and a drag across the R G B rect from pixel column x0 to x1.
    void SelectPixels(int x0, int x1) {
        const int y = plot().rect(HistoryGroup::Rgb)->rect().center().y();
        Mouse(QEvent::MouseButtonPress, {x0, y}, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseMove, {(x0 + x1) / 2, y}, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseMove, {x1, y}, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseButtonRelease, {x1, y}, Qt::NoButton, Qt::ShiftModifier);
    }
    int PixelOf(double t) {
        return qRound(plot().rect(HistoryGroup::Rgb)->axis(QCPAxis::atBottom)->coordToPixel(t));
    }
    QStringList StatsRow(RecordSignal s) {
        QStringList cells;
        for (int c = 0; c < win().stats->columnCount(); ++c)
            cells << win().stats->item(int(s), c)->text();
        return cells;
    }
    static bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms) WaitForEvents(std::chrono::milliseconds(20));
        return condition();
    }
    QString recordFile() const { return h.app->recorder.RecordFilePath; }

    AppHarness h;
};

TEST_F(HistoryWindowTest, HistoryButtonShowsTheRecordFileAndSaysWhatCouldNotBeRead) {
    h.StartOffline();
    QByteArray bytes = TwoRuns();
    // File lines 5 and 9 damaged: foreign text, a value beyond 16 bits.
    QList<QByteArray> lines = bytes.split('\n');
    lines[4] = "this is no record line\r";
    lines[8] = Line(14, 0, 7, 70000, 1).chopped(1);
    bytes = lines.join('\n');
    QFile f(recordFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    OpenHistory();
    EXPECT_EQ(win().fileName->text(), recordFile());
    EXPECT_EQ(win().history().size(), 118u);
    EXPECT_EQ(win().status->text(), QStringLiteral("2 lines could not be read (first: line 5)"));
    EXPECT_FALSE(plot().graphOf(RecordSignal::Red)->data()->isEmpty());

    // OPEN: a file whose last line a power failure cut: that line is counted too.
    h.writeFile("Cut.dat", TwoRuns() + "05-03-2013\t15:00:");
    h.popups.fileAnswers = {{1, h.path("Cut.dat")}};
    Click(win().buttonOpen);
    EXPECT_EQ(win().history().size(), 120u);
    EXPECT_EQ(win().status->text(), QStringLiteral("1 line could not be read (first: line 122)"));

    // OPEN: another file, without damage: the status line is empty.
    h.writeFile("Clean.dat", TwoRuns());
    h.popups.fileAnswers = {{1, h.path("Clean.dat")}};
    Click(win().buttonOpen);
    EXPECT_EQ(win().fileName->text(), h.path("Clean.dat"));
    EXPECT_EQ(win().history().size(), 120u);
    EXPECT_EQ(win().status->text(), QString());
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

TEST_F(HistoryWindowTest, SelectionStatisticsJumpToColourChangeAndCsvExport) {
    h.StartOffline();
    h.writeFile("Runs.dat", TwoRuns());
    h.app->recorder.RecordFilePath = h.path("Runs.dat");
    OpenHistory();
    constexpr double k14 = 1367589600;  // 2013-05-03 14:00:00

    // The first run selected, from the plot's left edge into the gap.
    SelectPixels(plot().rect(HistoryGroup::Rgb)->left() + 1, PixelOf(k14 + 1800));
    EXPECT_EQ(StatsRow(RecordSignal::Red),
              (QStringList{"60", "1000", "1010", "1005.00", "5.00"}));
    EXPECT_EQ(StatsRow(RecordSignal::ColorNo), (QStringList{"60", "1", "2", "1.67", "0.47"}));
    EXPECT_TRUE(win().selectionLabel->text().contains(QStringLiteral("60 lines")));
    // A hidden group's signals leave the table.
    Click(win().groupBoxes[int(HistoryGroup::Rgb)]);
    EXPECT_TRUE(win().stats->isRowHidden(int(RecordSignal::Green)));
    EXPECT_FALSE(win().stats->isRowHidden(int(RecordSignal::Temp)));
    Click(win().groupBoxes[int(HistoryGroup::Rgb)]);

    // After the selection: the change in the second run, centred and selected.
    Click(win().buttonJump);
    EXPECT_NEAR(plot().timeRange().center(), k14 + 3610, 1);
    EXPECT_EQ(plot().selection().center(), k14 + 3610);
    EXPECT_EQ(StatsRow(RecordSignal::ColorNo), (QStringList{"1", "3", "3", "3.00", "0.00"}));
    EXPECT_EQ(win().note->text(),
              QStringLiteral("C-No 2 -> 3 at line 72, 2013-05-03T15:00:10"));
    Click(win().buttonJump);
    EXPECT_EQ(win().note->text(), QStringLiteral("No further change of C-No."));

    // Nothing selected, the whole file in view: the first change after the left edge.
    SelectPixels(PixelOf(k14 + 10), PixelOf(k14 + 10));  // Shift and a click
    EXPECT_FALSE(plot().hasSelection());
    plot().ShowAll();
    Click(win().buttonJump);
    EXPECT_EQ(win().note->text(),
              QStringLiteral("C-No 1 -> 2 at line 22, 2013-05-03T14:00:20"));

    // The selected line as CSV.
    h.popups.fileAnswers = {{2, h.path("out.csv")}};
    Click(win().buttonExportCsv);
    EXPECT_EQ(h.popups.lastFileRequest.defaultFileName, QStringLiteral("Runs.csv"));
    EXPECT_EQ(h.readFile("out.csv"),
              QByteArray("time,R,G,B,X,Y,INT,C-No,delta C,TEMP\r\n"
                         "2013-05-03T14:00:20,1000,2000,300,3000,2900,500,2,-3,35\r\n"));
    // A file that cannot be written: said, with its name.
    const QString bad = h.path("no/such/dir/out.csv");
    h.popups.fileAnswers = {{2, bad}};
    Click(win().buttonExportCsv);
    ASSERT_EQ(h.popups.messages().size(), 1);
    EXPECT_EQ(h.popups.messages()[0].title, QStringLiteral("ATTENTION!"));
    EXPECT_TRUE(h.popups.messages()[0].text.contains(bad));
}

TEST_F(HistoryWindowTest, LinesOfARunningRecordingAppearInTheOpenWindow) {
    h.Start(Line::Tcp);
    ASSERT_EQ(h.app->link.LinkOk(), 1);
    OpenHistory();  // on the record file, before anything is recorded
    const std::size_t before = win().history().size();
    RecorderPanel& p = rec();
    Commit(p.selectDataRec, FixedCountMode);
    Commit(p.editInterval, 1);
    Commit(p.editRecVal, 4);
    // When the recorder shows its third line, the window already shows the first ones.
    std::size_t shownAtThird = 0;
    QObject::connect(p.dispRecordedValues, &QLineEdit::textChanged, &p, [&](const QString& t) {
        if (t == QLatin1String("3")) shownAtThird = win().history().size() - before;
    });
    h.model.setObjectColour({1234, 2345, 3456});
    h.popups.confirmAnswers = {1};
    Click(p.buttonStartRecord);
    EXPECT_GE(shownAtThird, 1u);
    ASSERT_TRUE(WaitFor([&] { return win().history().size() == before + 4; }))
        << win().history().size() - before;
    const RecordHistory& hist = win().history();
    // The last line drawn is the file's last line.
    const QList<QByteArray> fileLines = h.readFile("RecordFile.dat").trimmed().split('\n');
    EXPECT_EQ(hist.value(RecordSignal::Red, hist.size() - 1),
              fileLines.last().split('\t').value(2).toInt());
    EXPECT_EQ(hist.damagedLines(), 0u);
    // The plot follows: the last line is in view.
    EXPECT_GE(plot().timeRange().upper, double(hist.time(hist.size() - 1)));
}

TEST_F(HistoryWindowTest, BigFileShowsProgressAndCancelKeepsWhatWasShown) {
    h.StartOffline();
    h.writeFile("Small.dat", TwoRuns());
    h.app->recorder.RecordFilePath = h.path("Small.dat");
    OpenHistory();
    {
        QFile big(h.path("Big.dat"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(kTitle);
        QByteArray chunk;
        for (int i = 0; i < 300000; ++i) {
            const int s = i % 86400;
            chunk += Line(s / 3600, s / 60 % 60, s % 60, i % 4096, i / 1000 % 7);
            if (chunk.size() > (1 << 20)) big.write(std::exchange(chunk, {}));
        }
        big.write(chunk);
    }
    win().progressDelaySeconds = 0;  // the dialog at the first chunk, however fast this machine
    bool dialogShown = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, &win(), [&] {
        for (QProgressDialog* d : win().findChildren<QProgressDialog*>())
            if (d->isVisible() && !dialogShown) {
                dialogShown = true;
                Click(d->findChild<QPushButton*>());
            }
    });
    cancel.start(0);
    h.popups.fileAnswers = {{1, h.path("Big.dat")}};
    Click(win().buttonOpen);
    cancel.stop();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(win().fileName->text(), h.path("Small.dat"));
    EXPECT_EQ(win().history().size(), 120u);
    EXPECT_EQ(plot().history(), &win().history());
    EXPECT_TRUE(win().findChildren<QProgressDialog*>().isEmpty());
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

}  // namespace
}  // namespace varnek::apptest
