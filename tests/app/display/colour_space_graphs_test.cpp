// The taught colours as figures: tolerance circles, boundary line, intensity band, side-view
// circles, SHOW ALL, and the 3-sides view coming back with view 3. A fresh program without a
// sensor, offscreen.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/App.h"
#include "app/MainPanel.h"
#include "app/display/ColourSpaceGraphs.h"
#include "app/display/DataPanel.h"
#include "app/display/DisplayRules.h"
#include "app/display/SidesViewPanel.h"
#include "app/settings/SettingsPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "core/Popups.h"
#include "toolkit/Graph.h"
#include "toolkit/TableCells.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSpin.h"
#include "toolkit/WordTable.h"

namespace varnek {
namespace {

using Row = std::array<Word, kCttValuesPerRow>;

class ColourSpaceGraphsTest : public ::testing::Test {
protected:
    ColourSpaceGraphsTest() {
        for (int i = 0; i < kDiagonalPoints; ++i) {
            app.colourSpace.DiagonalX[static_cast<std::size_t>(i)] = static_cast<Word>(i);
            app.colourSpace.DiagonalY[static_cast<std::size_t>(i)] = static_cast<Word>(4095 - i);
        }
    }

    void SetMode(Word mode) {
        app.PARAP->calcmode->SetValue(mode);
        ApplyCalculationModeScales(app);
    }
    // The row in memory and in the grid alike.
    void SetRow(int r, const Row& w) {
        app.link.ctt.CttValues[static_cast<std::size_t>(r)] = w;
        for (int k = 0; k < kCttValuesPerRow; ++k)
            SetTableCellVal(app.TTP->gridCtt, k + 1, r + 1, w[static_cast<std::size_t>(k)]);
    }
    void SetAllRows(const Row& w) {
        for (int r = 0; r < kCttRows; ++r) SetRow(r, w);
    }

    static std::vector<QRectF> Arcs(const Graph* g) {
        std::vector<QRectF> boxes;
        for (int h : g->plotHandles())
            if (g->plotKind(h) == Graph::PlotKind::Arc) boxes.push_back(g->plotBounds(h));
        return boxes;
    }
    static int Lines(const Graph* g) {
        int n = 0;
        for (int h : g->plotHandles()) n += g->plotKind(h) == Graph::PlotKind::Line;
        return n;
    }

    QTemporaryDir dir;
    ScriptedPopups popups;
    App app{popups, dir.path()};
};

// Box of an arc from its corners.
QRectF Box(double x1, double y1, double x2, double y2) {
    return QRectF(QPointF(x1, y1), QPointF(x2, y2));
}

TEST_F(ColourSpaceGraphsTest, IntensityBandOfTheSelectedRowIsClippedToTheScale) {
    struct Case {
        Word mode;
        Word no;
        Row row;
        double lower, upper;
    };
    const Case cases[] = {
        {0, 0, {1, 1, 1, 4050, 100}, 3950, 4096},   // INT, ITO in columns 4 and 5
        {0, 0, {1, 1, 1, 50, 100}, 0, 150},
        {1, 14, {1, 1, 1, 600, 700}, 0, 1300},      // the last row
        {2, 3, {1, 1, 2000, 300, 9}, 1700, 2300},   // INT, TOL in columns 3 and 4
        {3, 3, {1, 1, 65535, 65535, 9}, 0, 4096},   // no value breaks the band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " row " << c.no);
        SetMode(c.mode);
        SetAllRows({1, 1, 1, 1, 1});
        SetRow(c.no, c.row);
        app.TTP->editNo->SetValue(c.no);
        DrawIntensityBand(app);
        const Graph* band = app.DATAP->bandGraph;
        ASSERT_EQ(band->plotCount(), 1);
        const int h = band->plotHandles().first();
        EXPECT_EQ(band->plotKind(h), Graph::PlotKind::Rectangle);
        EXPECT_EQ(band->plotBounds(h), Box(c.lower, 0, c.upper, 100));
        EXPECT_EQ(band->plotColour(h), 0x408080);
        EXPECT_EQ(band->plotFill(h), 0x408080);
    }
}

TEST_F(ColourSpaceGraphsTest, FiguresFollowTheCalculationMode) {
    // Row 0 at X=10 with CTO=40 (2-D) and INT 300/TOL 20 (3-D); the other rows reset.
    struct Case {
        Word mode;
        bool boundaryLine;
        bool sideCircles;
        double radius;  // of the circles on the small pair graph
    };
    const Case cases[] = {
        {0, true, false, 40}, {1, false, false, 40}, {2, true, true, 20}, {3, false, true, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        SetMode(c.mode);
        SetAllRows({1, 1, 1, 1, 1});
        SetRow(0, {10, 200, 40, 20, 7});
        app.colourSpace.RowIndicatorColours[0] = 0x123456;
        DrawTeachTableGraphs(app);

        const Graph* small = app.DATAP->pairGraphSmall;
        const std::vector<QRectF> arcs = Arcs(small);
        ASSERT_EQ(arcs.size(), 45u);  // three arcs for each of the 15 rows
        const double r = c.radius;
        // Thick circle: the box, the box shifted by 0.025, the box with 0.05 / 0.005 added.
        EXPECT_EQ(arcs[0], Box(10 - r, 200 - r, 10 + r, 200 + r));  // may start below zero
        EXPECT_EQ(arcs[1], Box(10 - r + 0.025, 200 - r + 0.025, 10 + r + 0.025, 200 + r + 0.025));
        EXPECT_EQ(arcs[2], Box(10 - r + 0.05, 200 - r + 0.05, 10 + r + 0.005, 200 + r + 0.005));
        for (int h : small->plotHandles().mid(0, 3)) {
            EXPECT_EQ(small->plotColour(h), 0x123456);
            EXPECT_EQ(small->plotFill(h), kTransparent);
        }

        const Graph* large = app.DATAP->pairGraphLarge;
        EXPECT_EQ(large->plotCount(), c.boundaryLine ? 1 : 0);  // no circles without SHOW ALL
        if (c.boundaryLine) {
            const int line = large->plotHandles().first();
            EXPECT_EQ(large->plotColour(line), 0xA0A0A0);
            const QList<QPointF> points = large->plotPoints(line);
            ASSERT_EQ(points.size(), 4096);
            EXPECT_EQ(points.first(), QPointF(0, 4095));
            EXPECT_EQ(points.last(), QPointF(4095, 0));
        }

        const SidesViewPanel& sides = *app.P3SIDESVIEW;
        for (const Graph* g : {sides.SideXY, sides.SideXZ, sides.SideYZ})
            EXPECT_EQ(Arcs(g).size(), c.sideCircles ? 15u : 0u);
        if (c.sideCircles) {
            EXPECT_EQ(Arcs(sides.SideXY)[0], Box(-10, 180, 30, 220));  // (X, Y)
            EXPECT_EQ(Arcs(sides.SideXZ)[0], Box(-10, 20, 30, 60));    // (X, INT)
            EXPECT_EQ(Arcs(sides.SideYZ)[0], Box(180, 20, 220, 60));   // (Y, INT)
            EXPECT_EQ(sides.SideXY->plotColour(sides.SideXY->plotHandles().first()), 0x123456);
        }
    }
    // The scales of the s/i modes stay as the mode set them.
    SetMode(1);
    DrawTeachTableGraphs(app);
    EXPECT_EQ(app.DATAP->pairGraphLarge->axisRange(Axis::X), QCPRange(0, 10000));
    EXPECT_EQ(app.DATAP->pairGraphLarge->axisRange(Axis::Y), QCPRange(0, 4000));
}

TEST_F(ColourSpaceGraphsTest, ResetTableGivesFifteenUnitCirclesAtOneOne) {
    SetMode(0);
    SetAllRows({1, 1, 1, 1, 1});
    DrawTeachTableGraphs(app);
    const std::vector<QRectF> arcs = Arcs(app.DATAP->pairGraphSmall);
    ASSERT_EQ(arcs.size(), 45u);
    for (std::size_t i = 0; i < arcs.size(); i += 3) EXPECT_EQ(arcs[i], Box(0, 0, 2, 2));
    const QList<int> handles = app.DATAP->pairGraphSmall->plotHandles();
    for (int r = 0; r < kCttRows; ++r)
        EXPECT_EQ(app.DATAP->pairGraphSmall->plotColour(handles[3 * r]),
                  app.colourSpace.RowIndicatorColours[static_cast<std::size_t>(r)]);
}

TEST_F(ColourSpaceGraphsTest, ShowAllReadsTheGridStopsTheLoopAndCirclesTheLargeGraph) {
    SetMode(0);
    SetAllRows({1, 1, 1, 1, 1});
    // Typed into the grid only: SHOW ALL reads the panel first.
    SetTableCellVal(app.TTP->gridCtt, 1, 5, 3000);
    SetTableCellVal(app.TTP->gridCtt, 2, 5, 1000);
    SetTableCellVal(app.TTP->gridCtt, 3, 5, 250);
    app.RunFlag = 1;
    app.MAINP->show();
    app.TTP->show();
    QTest::mouseClick(app.TTP->buttonApplyFromAll, Qt::LeftButton);

    EXPECT_EQ(app.RunFlag, 0);
    const Graph* large = app.DATAP->pairGraphLarge;
    EXPECT_EQ(Lines(large), 1);
    const std::vector<QRectF> arcs = Arcs(large);
    ASSERT_EQ(arcs.size(), 45u);
    EXPECT_EQ(arcs[12], Box(2750, 750, 3250, 1250));  // row 4
    EXPECT_EQ(Arcs(app.DATAP->pairGraphSmall), arcs);

    QTest::mouseClick(app.TTP->buttonApplyFromAll, Qt::RightButton);
    ASSERT_FALSE(popups.messages().isEmpty());
    EXPECT_EQ(popups.messages().last().title, QStringLiteral("INFO!"));
    EXPECT_EQ(popups.messages().last().text, kApplyFromAllHelp);
}

TEST_F(ColourSpaceGraphsTest, ClosedSidesViewComesBackWithViewThreeInA3DMode) {
    app.MAINP->show();
    app.DATAP->show();
    app.PARAP->calcmode->SetValue(2);
    app.P3SIDESVIEW->show();
    app.P3SIDESVIEW->close();  // the window's close button
    EXPECT_FALSE(app.P3SIDESVIEW->isVisible());

    app.DATAP->selectSource->SetValue(0);
    QTest::keyClick(app.DATAP->selectSource, Qt::Key_End);  // the operator picks view 3
    EXPECT_EQ(app.DATAP->selectSource->GetValue(), 3);
    EXPECT_TRUE(app.P3SIDESVIEW->isVisible());

    QTest::mouseClick(app.P3SIDESVIEW->graphWidgets().last(), Qt::RightButton);
    ASSERT_FALSE(popups.messages().isEmpty());
    EXPECT_EQ(popups.messages().last().title, QStringLiteral("INFO!"));
    EXPECT_EQ(popups.messages().last().text, kGraph3SidesViewHelp);
}

TEST_F(ColourSpaceGraphsTest, PairIndicatorsShowTheirFirstColourBehindDarkDigits) {
    // Per calculation-mode group: the digits' background and the field's fill of X (s) and
    // Y (i). The digits themselves stay dark on both colours.
    struct Case {
        Word mode;
        QColor xDigits, xFill, yDigits, yFill;
    };
    const Case cases[] = {
        {0, QColor(0xFF0000), QColor(0xE0E0E0), QColor(0x00FF00), QColor(0xE0E0E0)},
        {3, QColor(0xFF0000), QColor(0x00FF00), QColor(0xFFFF00), QColor(0x80FFFF)},
    };
    DataPanel& d = *app.DATAP;
    d.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        SetMode(c.mode);
        const auto probe = [](QLineEdit* display, const QColor& digits, const QColor& fill) {
            display->setText(QStringLiteral("8888"));
            const QImage image = display->grab().toImage();
            const int h = image.height();
            EXPECT_EQ(QColor(image.pixel(1, h / 2)), fill) << "frame of the field";
            EXPECT_EQ(QColor(image.pixel(6, h / 2)), digits) << "behind the digits";
            // The darkest pixel among the digits is the text colour: dark, not a pair colour.
            int darkest = 255;
            for (int x = image.width() / 2; x < image.width() - 4; ++x)
                for (int y = 4; y < h - 4; ++y)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
            EXPECT_LT(darkest, 80);
        };
        probe(d.dispX, c.xDigits, c.xFill);
        probe(d.dispY, c.yDigits, c.yFill);
    }
}

}  // namespace
}  // namespace varnek
