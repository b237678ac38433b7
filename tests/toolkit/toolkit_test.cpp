// Toolkit layer, drawing and tables: pop-ups, right-click help, colours, graphs, strip charts
// and the 1-based table operations. Runs offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "PlotPixels.h"
#include "core/Popups.h"
#include "toolkit/Colours.h"
#include "toolkit/Graph.h"
#include "toolkit/HelpTable.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/QtPopups.h"
#include "toolkit/QueuedDisplays.h"
#include "toolkit/QueuedReplot.h"
#include "toolkit/RefreshPacer.h"
#include "toolkit/StripChart.h"
#include "toolkit/TableCells.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

// Hands the first visible top-level widget of type T to `answer` once the modal loop that
// shows it is running (the zero timer fires inside that loop).
template <typename T>
void AnswerDialog(std::function<void(T*)> answer, int passes = 50) {
    QTimer::singleShot(0, qApp, [answer, passes] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(w); dialog != nullptr && dialog->isVisible()) {
                answer(dialog);
                return;
            }
        }
        if (passes > 0) {
            AnswerDialog<T>(answer, passes - 1);
        } else {
            ADD_FAILURE() << "the expected dialog did not appear";
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
}

// ----- Pop-ups ------------------------------------------------------------------------------

TEST(QtPopupsTest, MessageShowsTitleAndTextAsPlainText) {
    QtPopups popups;
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    AnswerDialog<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        box->accept();
    });
    popups.MessagePopup("INFO!", " <b>Select</b> a port.\n Second line. ");
    EXPECT_EQ(title, "INFO!");
    EXPECT_EQ(text, " <b>Select</b> a port.\n Second line. ");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(QtPopupsTest, ConfirmAnswersOneForYesOnly) {
    const std::pair<QMessageBox::StandardButton, int> cases[] = {{QMessageBox::Yes, 1},
                                                                 {QMessageBox::No, 0}};
    for (auto [button, expected] : cases) {
        QtPopups popups;
        AnswerDialog<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
        EXPECT_EQ(popups.ConfirmPopup("ATTENTION!", "Sure?"), expected) << int(button);
    }
}

TEST(QtPopupsTest, FileSelectStartsWhereAskedAndTellsExistingFromNew) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile existing(dir.filePath("Parameter.ini"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    const FileSelectRequest request{dir.path(), "Parameter.ini", "*.ini", "Parameter file", true};
    struct Case {
        const char* typed;  // nullptr: cancel
        int result;
        const char* path;
    };
    for (const Case& c : {Case{"Parameter.ini", 1, "Parameter.ini"}, Case{"New.ini", 2, "New.ini"},
                          Case{"Other", 2, "Other.ini"}, Case{nullptr, 0, ""}}) {
        QtPopups popups;
        QString title, startDir, preselected;
        QStringList filters;
        bool save = false, native = true, confirms = true;
        AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            startDir = dialog->directory().absolutePath();
            preselected = dialog->selectedFiles().value(0);
            filters = dialog->nameFilters();
            save = dialog->acceptMode() == QFileDialog::AcceptSave;
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            if (c.typed == nullptr || confirms) {  // a replace question would block the test
                dialog->reject();
            } else {
                dialog->selectFile(c.typed);
                static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
            }
        });
        const FileSelection chosen = popups.FileSelectPopup(request);
        SCOPED_TRACE(c.typed ? c.typed : "cancel");
        EXPECT_EQ(title, "Parameter file");
        EXPECT_EQ(startDir, QDir(dir.path()).absolutePath());
        EXPECT_EQ(QFileInfo(preselected).fileName(), "Parameter.ini");
        EXPECT_TRUE(filters.contains("*.ini"));
        EXPECT_TRUE(save);
        EXPECT_FALSE(native);
        EXPECT_FALSE(confirms);  // choosing an existing file to read must not ask to replace it
        EXPECT_EQ(chosen.result, c.result);
        if (c.result != 0) {
            EXPECT_EQ(QFileInfo(chosen.path).absoluteFilePath(), QDir(dir.path()).filePath(c.path));
        }
    }
}

TEST(QtPopupsTest, WaitCursorIsBalanced) {
    {
        QtPopups popups;
        popups.SetWaitCursor(true);
        popups.SetWaitCursor(true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        popups.SetWaitCursor(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        popups.SetWaitCursor(true);
    }  // left on: restored when the pop-ups go
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ----- Right-click help -----------------------------------------------------------------------

// Counts the mouse presses and context-menu events that reach a widget itself.
class Reached : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::ContextMenu) ++count;
        return false;
    }
};

void Press(QWidget* w, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void ContextMenu(QWidget* w, QContextMenuEvent::Reason reason) {
    QContextMenuEvent menu(reason, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(w, &menu);
}

class HelpTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(table);
        layout->addWidget(combo);
        layout->addWidget(button);
        help.add(table, "INFO!", " Grid help.");
        help.add(combo, "Info", " Select a Server by name or IP address.");
        panel.show();
        viewport->installEventFilter(&reached);
    }

    ScriptedPopups popups;
    HelpTable help{popups};
    QWidget panel;
    WordTable* table = new WordTable(3, 3);
    HistoryCombo* combo = new HistoryCombo;
    QPushButton* button = new QPushButton("no help");
    QWidget* viewport = table->viewport();
    Reached reached;
};

TEST_F(HelpTableTest, RightPressOnChildOfRegisteredControlShowsItsHelpAndIsConsumed) {
    Press(viewport, Qt::RightButton);
    Press(combo->lineEdit(), Qt::RightButton);
    ASSERT_EQ(popups.messages().size(), 2);
    EXPECT_EQ(popups.messages()[0].title, "INFO!");
    EXPECT_EQ(popups.messages()[0].text, " Grid help.");
    EXPECT_EQ(popups.messages()[1].title, "Info");
    EXPECT_EQ(popups.messages()[1].text, " Select a Server by name or IP address.");
    EXPECT_EQ(reached.count, 0);
}

TEST_F(HelpTableTest, OtherClicksAndUnregisteredControlsPassThrough) {
    Press(viewport, Qt::LeftButton);
    Press(button, Qt::RightButton);
    EXPECT_TRUE(popups.messages().isEmpty());
    EXPECT_EQ(reached.count, 1);
    EXPECT_FALSE(help.helpFor(button).has_value());
    EXPECT_EQ(help.helpFor(viewport)->second, " Grid help.");
    EXPECT_FALSE(help.hasHelp(viewport));  // covered through its table, not registered itself
}

TEST_F(HelpTableTest, ContextMenuAfterRightPressDoesNotShowHelpTwice) {
    Press(viewport, Qt::RightButton);
    ContextMenu(viewport, QContextMenuEvent::Mouse);
    EXPECT_EQ(popups.messages().size(), 1);
    ContextMenu(viewport, QContextMenuEvent::Keyboard);  // the menu key alone
    EXPECT_EQ(popups.messages().size(), 2);
    EXPECT_EQ(reached.count, 0);
}

TEST_F(HelpTableTest, ReplacedHelpWinsAndShowHelpUsesTheTable) {
    help.add(table, "INFO!", " New text.");
    help.showHelp(viewport);
    ASSERT_EQ(popups.messages().size(), 1);
    EXPECT_EQ(popups.messages()[0].text, " New text.");
}

// ----- Colours --------------------------------------------------------------------------------

TEST(ColoursTest, ValuesAndConversion) {
    EXPECT_EQ(MakeColor(255, 0, 0), kRed);
    EXPECT_EQ(MakeColor(224, 224, 224), kLightGrey);
    EXPECT_EQ(MakeColor(192, 192, 192), kGrey);
    EXPECT_EQ(MakeColor(0x40, 0x80, 0x80), 0x408080);
    EXPECT_EQ(ToQColor(0x123456), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ToQColor(kTransparent).alpha(), 0);
    EXPECT_EQ(ToQColor(0x000000), QColor(Qt::black));
    EXPECT_EQ(FromQColor(ToQColor(0x80FFFF)), 0x80FFFF);
    EXPECT_EQ(FromQColor(ToQColor(kTransparent)), kTransparent);
}

TEST(ColoursTest, ButtonColourIsDrawnByFusion) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QPushButton button("Go");
    button.setStyle(fusion.get());
    button.resize(90, 30);
    for (Rgb colour : {kRed, kLightGrey, kGrey}) {
        SetButtonColor(&button, colour);
        EXPECT_EQ(GetButtonColor(&button), colour);
        const QImage face = button.grab().toImage();
        for (QPoint at : {QPoint(12, 6), QPoint(12, 24), QPoint(80, 15)})
            EXPECT_EQ(face.pixelColor(at), ToQColor(colour)) << std::hex << colour;
    }
    // The colour the button has already costs no new style sheet and no new polish.
    struct StyleChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::StyleChange) ++count;
            return false;
        }
    } changes;
    button.installEventFilter(&changes);
    SetButtonColor(&button, kGrey);
    EXPECT_EQ(changes.count, 0);
    SetButtonColor(&button, kRed);
    EXPECT_GT(changes.count, 0);
    EXPECT_EQ(button.grab().toImage().pixelColor(12, 6), ToQColor(kRed));
    const int afterRed = changes.count;
    SetButtonColor(&button, kRed);
    EXPECT_EQ(changes.count, afterRed);
}

// ----- Graph ----------------------------------------------------------------------------------

// Counts the pixels of the paint events of the widgets it watches.
struct PaintedArea : QObject {
    int paints = 0;
    qint64 pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

using plottest::RedNear;

class GraphTest : public ::testing::Test {
protected:
    QCustomPlot plot;
    Graph* graph = new Graph(&plot);
};

TEST_F(GraphTest, PlotsAreCountedAndDeletedSingleOrAllButCursorsStay) {
    const double x[] = {0, 1, 2}, y[] = {5, 6, 7};
    const int line = graph->PlotXY(x, y, 3, 0xA0A0A0);
    const int arc = graph->PlotArc(0, 0, 10, 10, 0xFF0000, kTransparent);
    const int rect = graph->PlotRectangle(0, 0, 100, 50, 0x408080, 0x408080);
    graph->SetCursor(1, 5, 5);
    EXPECT_EQ(graph->plotCount(), 3);
    EXPECT_NE(line, arc);
    EXPECT_NE(arc, rect);
    EXPECT_EQ(graph->plotKind(rect), Graph::PlotKind::Rectangle);
    EXPECT_EQ(graph->plotFill(rect), 0x408080);
    EXPECT_EQ(graph->PlotXY(x, y, 0, 0), -1);

    graph->DeleteGraphPlot(arc);
    EXPECT_EQ(graph->plotCount(), 2);
    EXPECT_FALSE(graph->plotKind(arc).has_value());
    EXPECT_EQ(plot.itemCount(), 1);

    graph->DeleteGraphPlot(Graph::kAllPlots, true);
    EXPECT_EQ(graph->plotCount(), 0);
    EXPECT_EQ(plot.plottableCount(), 0);
    EXPECT_EQ(plot.itemCount(), 0);
    EXPECT_EQ(graph->cursorPosition(1), QPointF(5, 5));
}

TEST_F(GraphTest, ArcAndRectangleFillTheirBoxWhateverTheCornerOrder) {
    // A circle box may start below zero (centre 10, tolerance 40).
    const int arc = graph->PlotArc(50, 80, -30, 0, 0xFF0000, kTransparent);
    auto* ellipse = qobject_cast<QCPItemEllipse*>(plot.item(0));
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->topLeft->coords(), QPointF(-30, 80));
    EXPECT_EQ(ellipse->bottomRight->coords(), QPointF(50, 0));
    EXPECT_EQ(ellipse->brush().style(), Qt::NoBrush);
    EXPECT_EQ(ellipse->pen().color(), QColor(Qt::red));
    EXPECT_EQ(graph->plotBounds(arc), QRectF(QPointF(-30, 0), QPointF(50, 80)));

    graph->PlotRectangle(4096, 100, 3950, 0, 0x408080, 0x408080);
    auto* rect = qobject_cast<QCPItemRect*>(plot.item(1));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->topLeft->coords(), QPointF(3950, 100));
    EXPECT_EQ(rect->bottomRight->coords(), QPointF(4096, 0));
    EXPECT_EQ(rect->brush().color(), QColor(0x40, 0x80, 0x80));
}

TEST_F(GraphTest, LinesKeepTheirPointsInTheGivenOrder) {
    std::vector<Word> dx(4096), dy(4096);
    for (int i = 0; i < 4096; ++i) {
        dx[i] = static_cast<Word>(i);
        dy[i] = static_cast<Word>(4095 - i);
    }
    const int diagonal = graph->PlotXY(dx.data(), dy.data(), 4096, 0xA0A0A0);
    const QList<QPointF> points = graph->plotPoints(diagonal);
    ASSERT_EQ(points.size(), 4096);
    EXPECT_EQ(points.first(), QPointF(0, 4095));
    EXPECT_EQ(points.last(), QPointF(4095, 0));
    EXPECT_EQ(plot.graph(0)->pen().color(), QColor(0xA0, 0xA0, 0xA0));

    const double x[] = {0, 10, 5, 7}, y[] = {0, 1, 2, 3};  // not ordered by x
    const int zigzag = graph->PlotXY(x, y, 4, 0);
    EXPECT_EQ(graph->plotPoints(zigzag), (QList<QPointF>{{0, 0}, {10, 1}, {5, 2}, {7, 3}}));
}

TEST_F(GraphTest, AxisRangesManualAndAutomatic) {
    graph->SetAxisRange(Axis::X, 10025, -25);
    EXPECT_EQ(graph->axisRange(Axis::X).lower, -25);
    EXPECT_EQ(graph->axisRange(Axis::X).upper, 10025);
    EXPECT_FALSE(graph->isAutoScale(Axis::X));

    graph->SetAutoScale(Axis::Y);
    graph->PlotRectangle(0, -10, 5, 100, 0, 0);
    const double x[] = {0, 1}, y[] = {20, 150};
    const int line = graph->PlotXY(x, y, 2, 0);
    EXPECT_EQ(graph->axisRange(Axis::Y).lower, -10);
    EXPECT_EQ(graph->axisRange(Axis::Y).upper, 150);
    graph->DeleteGraphPlot(line);
    EXPECT_EQ(graph->axisRange(Axis::Y).upper, 100);
    EXPECT_EQ(graph->axisRange(Axis::X).upper, 10025);  // manual axis untouched

    graph->SetAxisRange(Axis::Y, 0, 4096);
    graph->PlotXY(x, y, 2, 0);
    EXPECT_EQ(graph->axisRange(Axis::Y).upper, 4096);
}

TEST_F(GraphTest, CursorsOneAndTwoOnly) {
    graph->SetCursor(1, 100, 200);
    graph->SetCursor(2, -1, 50);
    graph->SetCursor(1, 300, 400);
    graph->SetCursor(3, 1, 1);
    EXPECT_EQ(graph->cursorPosition(1), QPointF(300, 400));
    EXPECT_EQ(graph->cursorPosition(2), QPointF(-1, 50));
    EXPECT_FALSE(graph->cursorPosition(3).has_value());
    EXPECT_FALSE(graph->cursorPosition(0).has_value());
}

TEST_F(GraphTest, JoinedSegmentsStayOnePlotPerColour) {
    graph->SetJoinSegments(true);
    const Word xs[] = {0, 0, 1, 2, 3};
    const Word red[] = {100, 100, 110, 120, 130};
    int first = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = graph->PlotXY(xs + i, red + i, 2, 0xFF0000);
        if (i == 0) first = h;
        EXPECT_EQ(h, first);
    }
    const Word green[] = {5, 6};
    const int other = graph->PlotXY(xs + 2, green, 2, 0x00FF00);  // other colour
    const Word gap[] = {999, 998};
    const int apart = graph->PlotXY(xs + 3, gap, 2, 0xFF0000);  // does not start at the end
    EXPECT_NE(other, first);
    EXPECT_NE(apart, first);
    EXPECT_EQ(graph->plotCount(), 3);
    EXPECT_EQ(graph->plotPoints(first),
              (QList<QPointF>{{0, 100}, {0, 100}, {1, 110}, {2, 120}, {3, 130}}));
}

TEST_F(GraphTest, ChangesReplotOncePerEventPassAndNotWhileHidden) {
    plot.resize(200, 150);
    plot.show();
    QCoreApplication::processEvents();
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { ++replots; });

    const double x[] = {0, 1}, y[] = {0, 1};
    graph->PlotXY(x, y, 2, 0);
    graph->PlotArc(0, 0, 1, 1, 0, kTransparent);
    graph->SetCursor(1, 0.5, 0.5);
    graph->SetAxisRange(Axis::X, 0, 2);
    EXPECT_EQ(replots, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);

    graph->DeleteGraphPlot(Graph::kAllPlots, true);  // asked to draw at once
    EXPECT_EQ(replots, 2);

    plot.hide();
    graph->PlotXY(x, y, 2, 0);
    graph->DeleteGraphPlot(Graph::kAllPlots, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 2);
}

TEST_F(GraphTest, SameRangeOrCursorDrawsNothingAndAMovedCursorRepaintsOnlyItsCross) {
    plot.resize(200, 150);
    plot.show();
    graph->SetAxisRange(Axis::X, 0, 100);
    graph->SetAxisRange(Axis::Y, 0, 100);
    graph->SetCursorColour(1, 0xFF0000);
    graph->SetCursor(1, 20, 20);
    QCoreApplication::processEvents();
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { ++replots; });
    PaintedArea painted;
    plot.installEventFilter(&painted);

    graph->SetAxisRange(Axis::X, 100, 0);
    graph->SetAxisRange(Axis::Y, 0, 100);
    graph->SetCursor(1, 20, 20);
    graph->SetCursorColour(1, 0xFF0000);
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.pixels, 0);

    graph->SetCursor(1, 70, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 0);
    EXPECT_GT(painted.pixels, 0);
    EXPECT_LE(painted.pixels, 2 * 21 * 21);  // the old and the new cross, not the whole plot
    EXPECT_TRUE(RedNear(plot, 70, 40));
    EXPECT_FALSE(RedNear(plot, 20, 20));

    // A new range draws everything, painted once together with a cursor move.
    painted.paints = 0;
    graph->SetAxisRange(Axis::X, 0, 200);
    graph->SetCursor(1, 70, 41);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);
    EXPECT_EQ(painted.paints, 1);
    EXPECT_TRUE(RedNear(plot, 70, 40));  // the cursor follows the new scale
    EXPECT_FALSE(RedNear(plot, 140, 40));
}

// A paced graph (one that follows every live frame): a burst of cursor moves is painted at most
// once per refresh, the refresh after the last move shows the cross there, and no cursor move
// draws the axes and grid again.
TEST_F(GraphTest, PacedCursorBurstIsPaintedOncePerRefreshAtTheNewestPoint) {
    graph->SetPaced(true);
    plot.resize(200, 150);
    plot.show();
    graph->SetAxisRange(Axis::X, 0, 100);
    graph->SetAxisRange(Axis::Y, 0, 100);
    graph->SetCursorColour(1, 0xFF0000);
    graph->SetCursor(1, 10, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RedNear(plot, 10, 10); }));
    QTest::qWait(2 * RefreshPacer::kIntervalNs / 1'000'000);  // every draw and paint done
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { ++replots; });
    PaintedArea painted;
    plot.installEventFilter(&painted);

    QElapsedTimer burst;
    burst.start();
    for (int k = 2; k <= 8; ++k) {
        graph->SetCursor(1, 10 * k, 10 * k);
        QCoreApplication::processEvents();
    }
    EXPECT_LE(painted.paints, 1 + burst.nsecsElapsed() / RefreshPacer::kIntervalNs);
    EXPECT_EQ(graph->cursorPosition(1), QPointF(80, 80));
    EXPECT_TRUE(QTest::qWaitFor([&] { return RedNear(plot, 80, 80); }));
    EXPECT_FALSE(RedNear(plot, 70, 70));
    EXPECT_EQ(replots, 0);
}

// ----- Strip chart ------------------------------------------------------------------------------

// Samples `from`..`to`-1 of three traces, interleaved; trace t of sample s holds 10*s + t.
std::vector<double> Samples(int from, int to, int traces = 3) {
    std::vector<double> v;
    for (int s = from; s < to; ++s)
        for (int t = 0; t < traces; ++t) v.push_back(10.0 * s + t);
    return v;
}

QList<double> Trace(int from, int to, int t) {
    QList<double> v;
    for (int s = from; s < to; ++s) v.append(10.0 * s + t);
    return v;
}

class StripChartTest : public ::testing::Test {
protected:
    QCustomPlot plot;
    StripChart* chart = new StripChart(&plot);

    // Frame k: trace 1 (red) flat at 100 * k over the whole screen, traces 2 and 3 at 950.
    void ShowFlatFrame(int k) {
        std::vector<double> flat;
        for (int s = 0; s < 100; ++s) flat.insert(flat.end(), {100.0 * k, 950.0, 950.0});
        chart->ShowSamples(flat.data(), 300, 3);
    }
    // A shown 240 x 160 chart of 0 .. 1000 with frame 1 on the screen.
    void ShowFirstFrameOnTheScreen() {
        chart->SetPointsPerScreen(101);
        chart->SetAxisRange(Axis::Y, 0, 1000);
        plot.resize(240, 160);
        plot.show();
        ShowFlatFrame(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return RedNear(plottest::OnScreen(plot), plot, 50, 100); }));
    }
};

TEST_F(StripChartTest, KeepsOnlyTheLastPointsPerScreenOfEachTrace) {
    struct Case {
        int points;
        std::vector<int> batchEnds;  // samples 0.. plotted in batches ending here
    };
    const Case cases[] = {
        {101, {100}},     // not yet full
        {5, {4, 8, 12}},  // several short batches
        {5, {20}},        // one batch longer than the screen
        {5, {5}},         // exactly full
    };
    for (const Case& c : cases) {
        chart->ClearStripChart();
        chart->SetPointsPerScreen(c.points);
        int from = 0;
        for (int to : c.batchEnds) {
            const auto values = Samples(from, to);
            chart->PlotStripChart(values.data(), static_cast<int>(values.size()), 3);
            from = to;
        }
        const int end = c.batchEnds.back();
        const int kept = std::min(end, c.points);
        SCOPED_TRACE(testing::Message() << c.points << " points, " << end << " samples");
        for (int t = 1; t <= 3; ++t)
            EXPECT_EQ(chart->traceValues(t), Trace(end - kept, end, t - 1));
        // The x axis counts the screen's positions; the screen fills from the left.
        EXPECT_EQ(chart->axisRange(Axis::X).lower, 0);
        EXPECT_EQ(chart->axisRange(Axis::X).upper, c.points - 1);
        EXPECT_EQ(plot.graph(0)->data()->at(kept - 1)->key, kept - 1);
    }
}

TEST_F(StripChartTest, FewerPointsPerScreenKeepTheNewest) {
    const auto values = Samples(0, 10);
    chart->PlotStripChart(values.data(), 30, 3);
    chart->SetPointsPerScreen(4);
    EXPECT_EQ(chart->traceValues(2), Trace(6, 10, 1));
    const auto more = Samples(10, 11);
    chart->PlotStripChart(more.data(), 3, 3);
    EXPECT_EQ(chart->traceValues(2), Trace(7, 11, 1));
}

TEST_F(StripChartTest, WholeWindowCallsShowTheLastHundredFramesPlusOne) {
    // 300 values (100 frames) into 101 points per screen, every frame: the screen holds the
    // new window and, at its left edge, the previous window's newest frame.
    chart->SetPointsPerScreen(101);
    auto first = Samples(0, 100);
    chart->PlotStripChart(first.data(), 300, 3);
    auto second = Samples(1, 101);
    chart->PlotStripChart(second.data(), 300, 3);
    const QList<double> red = chart->traceValues(1);
    ASSERT_EQ(red.size(), 101);
    EXPECT_EQ(red.first(), 990.0);
    EXPECT_EQ(red.mid(1), Trace(1, 101, 0));
}

TEST_F(StripChartTest, ShownSamplesReplaceTheScreenOldestAtTheLeft) {
    chart->SetPointsPerScreen(101);
    struct Case {
        int from, to;  // samples shown in this call
        int shownFrom;  // what the screen then holds: samples shownFrom .. to - 1
    };
    const Case cases[] = {
        {0, 100, 0},   // a whole window
        {1, 101, 1},   // the next window: no sample of the previous one stays at the left
        {5, 8, 5},     // fewer samples: the screen shrinks to them
        {0, 150, 49},  // more than fit: the newest 101
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        const auto values = Samples(c.from, c.to);
        chart->ShowSamples(values.data(), static_cast<int>(values.size()), 3);
        for (int t = 1; t <= 3; ++t) EXPECT_EQ(chart->traceValues(t), Trace(c.shownFrom, c.to, t - 1));
        EXPECT_EQ(plot.graph(0)->data()->constBegin()->key, 0);
    }
}

TEST_F(StripChartTest, FullScreenIsRefilledInPlaceAndRedrawsOnlyItsTraces) {
    plot.resize(240, 160);
    plot.show();
    chart->SetPointsPerScreen(101);
    chart->SetAxisRange(Axis::Y, 0, 1000);
    auto window = Samples(0, 100);
    chart->PlotStripChart(window.data(), 300, 3);
    chart->PlotStripChart(window.data(), 300, 3);  // full from here on
    QCoreApplication::processEvents();
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { ++replots; });
    const QCPGraphData* storage = &*plot.graph(0)->data()->constBegin();

    // Flat lines from now on: trace 1 (red) across the middle of the plot area.
    std::vector<double> flat;
    for (int frame = 0; frame < 100; ++frame) flat.insert(flat.end(), {500.0, 200.0, 800.0});
    for (int frame = 0; frame < 5; ++frame) {
        chart->SetPointsPerScreen(101);
        chart->SetAxisRange(Axis::Y, 0, 1000);
        chart->PlotStripChart(flat.data(), 300, 3);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(&*plot.graph(0)->data()->constBegin(), storage);  // same points, new values
    EXPECT_EQ(replots, 0);  // axes and grid were not drawn again
    EXPECT_TRUE(RedNear(plot, 50, 500));
}

// Frames come faster than the screen refreshes: a burst of them is drawn at most once per
// refresh, and the refresh after the last one shows the newest values, also when nothing
// follows them. Whatever paints the chart before that refresh shows the newest values too.
TEST_F(StripChartTest, BurstOfFramesIsDrawnOncePerRefreshWithTheNewestValues) {
    // Frame k draws trace 1 (red) flat at 100 * k, over the whole screen.
    const auto frame = [&](int k) {
        std::vector<double> flat;
        for (int s = 0; s < 100; ++s) flat.insert(flat.end(), {100.0 * k, 950.0, 950.0});
        chart->ShowSamples(flat.data(), 300, 3);
        QCoreApplication::processEvents();
    };
    chart->SetPointsPerScreen(101);
    chart->SetAxisRange(Axis::Y, 0, 1000);
    plot.resize(240, 160);
    plot.show();
    frame(0);
    auto* replot = plot.findChild<QueuedReplot*>();
    ASSERT_NE(replot, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replot->pending(); }));
    PaintedArea painted;
    plot.installEventFilter(&painted);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        painted.paints = 0;
        QElapsedTimer burst;
        burst.start();
        for (int k = 1; k <= 8; ++k) frame(k);
        const qint64 refreshes = burst.nsecsElapsed() / RefreshPacer::kIntervalNs;
        EXPECT_LE(painted.paints, 1 + refreshes);
        EXPECT_EQ(chart->traceValues(1).last(), 800.0);  // every frame is in the data at once
        if (round == 0) {
            // No more frames: the next refresh draws the last one, and paints it.
            const int before = painted.paints;
            const bool waited = replot->pending();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !replot->pending(); }));
            if (waited) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return painted.paints > before; }));
            }
        } else if (replot->pending()) {
            // Painted before the refresh (a grab, an exposed window): drawn first.
            const int before = painted.paints;
            EXPECT_TRUE(RedNear(plot, 50, 800));
            EXPECT_FALSE(replot->pending());
            EXPECT_GT(painted.paints, before);
        }
        EXPECT_TRUE(RedNear(plot, 50, 800));
        EXPECT_FALSE(RedNear(plot, 50, 700));
    }
}

TEST_F(StripChartTest, NewSamplesRepaintOnlyTheTracesAndShowTheNewestOverTheSameAxes) {
    auto* replot = plot.findChild<QueuedReplot*>();
    ASSERT_NE(replot, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowFirstFrameOnTheScreen());
    const QImage before = plottest::OnScreen(plot);

    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::afterReplot, [&] { ++replots; });
    PaintedArea painted;
    plot.installEventFilter(&painted);
    ShowFlatFrame(8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replot->pending() && painted.paints > 0; }));
    EXPECT_EQ(replots, 0);  // the axes, grid and labels are not drawn again
    const QRect traces = plot.axisRect()->rect().adjusted(-1, -2, 1, 1);
    // Flat traces: bands a few pixels high where the red trace was and is and where the
    // other two are, not the whole axis rect.
    EXPECT_LE(painted.pixels, qint64(traces.width()) * 4 * 12);

    // The newest samples and nothing of the old ones, over unchanged axes, on the screen.
    const QImage after = plottest::OnScreen(plot);
    EXPECT_TRUE(RedNear(after, plot, 50, 800));
    EXPECT_FALSE(RedNear(after, plot, 50, 100));
    EXPECT_TRUE(RedNear(plot, 50, 800));
    EXPECT_FALSE(RedNear(plot, 50, 100));
    int changedOutside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (!traces.contains(x, y) && after.pixel(x, y) != before.pixel(x, y)) ++changedOutside;
    EXPECT_EQ(changedOutside, 0);
    // Inside the axis rect, the same picture as the plot draws of itself in one piece (outside
    // it, text drawn into a transparent buffer is smoothed a little differently).
    const QImage whole = plot.toPixmap(plot.width(), plot.height()).toImage();
    int differentInside = 0;
    for (int y = traces.top(); y <= traces.bottom(); ++y)
        for (int x = traces.left(); x <= traces.right(); ++x)
            if (after.pixel(x, y) != whole.pixel(x, y)) ++differentInside;
    EXPECT_EQ(differentInside, 0);
}

TEST_F(StripChartTest, ScreenShowsTheNewestTracesOneRefreshAfterAPaintOfPartOfThePlot) {
    auto* replot = plot.findChild<QueuedReplot*>();
    ASSERT_NE(replot, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowFirstFrameOnTheScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replot->pending(); }));

    // A new frame waits for the refresh; meanwhile a corner of the plot is painted (a window
    // exposed in part), which shows the newest data there but is not the redraw of the rest.
    ShowFlatFrame(8);
    ASSERT_TRUE(replot->pending());
    plot.repaint(QRect(0, 0, 8, 8));
    QElapsedTimer refresh;
    refresh.start();
    while (refresh.nsecsElapsed() < 2 * RefreshPacer::kIntervalNs) QCoreApplication::processEvents();
    const QImage shown = plottest::OnScreen(plot);
    EXPECT_TRUE(RedNear(shown, plot, 50, 800));
    EXPECT_FALSE(RedNear(shown, plot, 50, 100));
}

// The traces are left out of the whole redraw's buffers (the paint draws them itself): a
// redraw that paints before it ends, or one asked for by anyone, still shows them.
TEST_F(StripChartTest, TracesAreShownAfterAnyWholeRedraw) {
    ASSERT_NO_FATAL_FAILURE(ShowFirstFrameOnTheScreen());
    ShowFlatFrame(8);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(RedNear(plottest::OnScreen(plot), plot, 50, 800));
    ShowFlatFrame(3);
    plot.replot(QCustomPlot::rpQueuedReplot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RedNear(plottest::OnScreen(plot), plot, 50, 300); }));
    EXPECT_FALSE(RedNear(plottest::OnScreen(plot), plot, 50, 800));
    EXPECT_TRUE(RedNear(plot, 50, 300));  // a grab, and the plot's own picture of itself
    EXPECT_TRUE(RedNear(plot.toPixmap(plot.width(), plot.height()).toImage(), plot, 50, 300));
}

TEST_F(StripChartTest, IncompleteSamplesAndTraceCountChanges) {
    const double seven[] = {1, 2, 3, 4, 5, 6, 7};
    chart->PlotStripChart(seven, 7, 3);
    EXPECT_EQ(chart->sampleCount(), 2);
    EXPECT_EQ(chart->traceValues(3), (QList<double>{3, 6}));

    chart->PlotStripChart(seven, 4, 2);
    EXPECT_EQ(chart->traceCount(), 2);
    EXPECT_EQ(plot.graphCount(), 2);

    chart->ClearStripChart();
    EXPECT_EQ(chart->sampleCount(), 0);
    EXPECT_TRUE(chart->traceValues(1).isEmpty());
}

TEST_F(StripChartTest, TraceAttributesSurviveRefresh) {
    chart->SetTraceColour(1, 0x00FF00);
    chart->SetTraceVisible(2, false);
    chart->SetAxisRange(Axis::Y, 0, 1200);
    chart->RefreshTraces();
    EXPECT_EQ(plot.graph(0)->pen().color(), QColor(Qt::green));
    EXPECT_FALSE(plot.graph(1)->visible());
    EXPECT_TRUE(plot.graph(2)->visible());
    EXPECT_EQ(chart->axisRange(Axis::Y).upper, 1200);
}

// ----- Tables ---------------------------------------------------------------------------------

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.SetColumnKind(6, WordTable::ColumnKind::Colour);
        table.show();
    }

    // Opens the cell's editor as a double click would, types `keys` and presses Enter.
    QWidget* TypeIntoCell(int column, int row, const QString& keys) {
        SetActiveTableCell(&table, column, row);
        if (!(table.item(row - 1, column - 1)->flags() & Qt::ItemIsEditable)) return nullptr;
        const QModelIndex index = table.model()->index(row - 1, column - 1);
        table.edit(index);
        QWidget* editor = table.indexWidget(index);
        if (editor == nullptr) return nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) spin->selectAll();
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits the editor in a queued call
        return editor;
    }

    WordTable table{15, 6};
};

TEST_F(TableTest, CellsAreAddressedColumnThenRowFromOne) {
    SetTableCellVal(&table, 2, 3, 65535);
    SetTableCellVal(&table, 1, 15, 7);
    EXPECT_EQ(table.item(2, 1)->data(Qt::DisplayRole).toInt(), 65535);
    EXPECT_EQ(table.item(14, 0)->data(Qt::DisplayRole).toInt(), 7);
    EXPECT_EQ(GetTableCellVal(&table, 2, 3), 65535);
    EXPECT_EQ(GetTableCellVal(&table, 3, 2), 0);
    SetTableCellVal(&table, 7, 1, 5);  // outside: ignored
    SetTableCellVal(&table, 1, 0, 5);
    EXPECT_EQ(GetTableCellVal(&table, 7, 1), 0);

    SetTableCellBackground(&table, 6, 1, 0x80FF00);
    EXPECT_EQ(table.item(0, 5)->background().color(), QColor(0x80, 0xFF, 0x00));
    EXPECT_EQ(GetTableCellBackground(&table, 6, 1), 0x80FF00);

    SetActiveTableCell(&table, 4, 2);
    EXPECT_EQ(table.currentRow(), 1);
    EXPECT_EQ(table.currentColumn(), 3);
    EXPECT_EQ(GetActiveTableCell(&table), QPoint(4, 2));
}

TEST_F(TableTest, RowLabelsKeepTheirNumberAndTakeTheColour) {
    const int maxcol = 4;
    for (int row = 1; row <= 15; ++row)
        SetTableRowLabelColour(&table, row, row <= maxcol ? 0x008000 : 0xFF0000);
    auto* model = table.model();
    for (int row = 1; row <= 15; ++row) {
        EXPECT_EQ(model->headerData(row - 1, Qt::Vertical).toString(), QString::number(row));
        EXPECT_EQ(
            model->headerData(row - 1, Qt::Vertical, Qt::ForegroundRole).value<QBrush>().color(),
            ToQColor(row <= maxcol ? 0x008000 : 0xFF0000));
        EXPECT_EQ(GetTableRowLabelColour(&table, row), row <= maxcol ? 0x008000 : 0xFF0000);
    }
}

TEST_F(TableTest, HiddenColumnTitleShowsEmptyAndComesBack) {
    auto shown = [&](int column) {
        return table.model()->headerData(column - 1, Qt::Horizontal).toString();
    };
    SetTableColumnTitle(&table, 3, "CTO");
    SetTableColumnTitleVisible(&table, 3, false);
    EXPECT_EQ(shown(3), "");
    SetTableColumnTitle(&table, 3, "TOL");  // relabelled while switched off
    EXPECT_EQ(shown(3), "");
    EXPECT_EQ(GetTableColumnTitle(&table, 3), "TOL");
    SetTableColumnTitleVisible(&table, 3, true);
    EXPECT_EQ(shown(3), "TOL");
    SetTableColumnTitle(&table, 5, "");
    EXPECT_EQ(shown(5), "");
}

TEST_F(TableTest, OnlyOperatorEditsThatChangeAValueAreReported) {
    QSignalSpy edits(&table, &WordTable::cellValueChanged);
    SetTableCellVal(&table, 1, 2, 40);
    SetTableCellText(&table, 2, 2, "text");
    EXPECT_EQ(edits.count(), 0);

    ASSERT_NE(TypeIntoCell(1, 2, "1234"), nullptr);
    EXPECT_EQ(GetTableCellVal(&table, 1, 2), 1234);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0], (QList<QVariant>{1, 2}));

    TypeIntoCell(1, 2, "1234");  // same value again
    EXPECT_EQ(edits.count(), 1);
}

TEST_F(TableTest, WordCellsTakeExactlyZeroTo65535) {
    TypeIntoCell(3, 1, "70000");  // the fifth digit is refused
    EXPECT_EQ(GetTableCellVal(&table, 3, 1), 7000);
    TypeIntoCell(3, 1, "65535");
    EXPECT_EQ(GetTableCellVal(&table, 3, 1), 65535);
    TypeIntoCell(3, 1, "-5");
    EXPECT_EQ(GetTableCellVal(&table, 3, 1), 5);
}

TEST_F(TableTest, TextColumnsStopAtTheirMaximumAndColourColumnsAreNotEditable) {
    table.SetColumnKind(1, WordTable::ColumnKind::Text, 99);
    const QString long120(120, QLatin1Char('x'));
    TypeIntoCell(1, 1, long120);
    EXPECT_EQ(GetTableCellText(&table, 1, 1), QString(99, QLatin1Char('x')));
    SetTableCellText(&table, 1, 2, long120);
    EXPECT_EQ(GetTableCellText(&table, 1, 2).size(), 99);

    EXPECT_FALSE(table.item(0, 5)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(TypeIntoCell(6, 1, "12"), nullptr);
    EXPECT_FALSE(table.item(0, 5)->data(Qt::DisplayRole).isValid());
}

}  // namespace
}  // namespace varnek

// The live loops note numbers and bar values; they are set in the next event pass, newest
// value once, before the window paints, and a display deleted meanwhile is left out.
TEST(QueuedDisplaysTest, NewestValueIsSetBeforeThePaintAndDeletedDisplaysAreSkipped) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* number = new QLineEdit(QStringLiteral("0"), &window);
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 100);
    auto* doomed = new QLabel(QStringLiteral("0"), &window);
    layout->addWidget(number);
    layout->addWidget(bar);
    layout->addWidget(doomed);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QStringList painted;  // the number's text at each of its paints
    struct PaintSpy : QObject {
        QStringList* texts;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) texts->append(static_cast<QLineEdit*>(o)->text());
            return false;
        }
    } spy;
    spy.texts = &painted;
    number->installEventFilter(&spy);

    number->update();  // a paint asked for before the values came must show them too
    varnek::QueuedDisplays queue;
    queue.Number(number, 17);
    queue.Bar(bar, 150);  // beyond the range: at its end
    queue.Number(doomed, 5);
    queue.Number(number, 42);
    EXPECT_EQ(number->text(), QStringLiteral("0"));  // nothing set outside an event pass
    EXPECT_EQ(queue.Pending(), 3);
    delete doomed;
    QTest::qWait(50);
    EXPECT_EQ(number->text(), QStringLiteral("42"));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(queue.Pending(), 0);
    ASSERT_FALSE(painted.isEmpty());
    for (const QString& t : painted) EXPECT_EQ(t, QStringLiteral("42"));
}
