// Windows that grow: the main window opens at its default size with the work area and the
// display area in their places; made larger, the display area with its plots takes the room
// and the work area stays; it cannot be made smaller than the default. The big C-No and GRP
// displays scale their digits with their window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>
#include <qcustomplot.h>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/display/DataPanel.h"
#include "app/graphs/GraphPanel.h"
#include "app/recorder/RecorderPanel.h"
#include "app/settings/TeachTablePanel.h"
#include "toolkit/ValueRing.h"

namespace varnek::apptest {
namespace {

constexpr QSize kDefault(1040, 655);

// Where everything of the main window is, at its current size: the panels, the buttons of the
// work side, and the size of every plot of the display area in the view that shows it.
struct Placement {
    std::map<QString, QRect> places;
    std::map<QString, QSize> plots;
};

Placement Measure(App& app) {
    Placement p;
    MainPanel& m = *app.MAINP;
    for (const char* name : {"PARAP", "TTP", "INTERFACEP", "TAP", "PGROUP", "RECP", "CALIBP1",
                             "CALIBP2", "DATAP", "GRAPHP"}) {
        const QWidget* w = m.findChild<QWidget*>(QString::fromLatin1(name));
        p.places[QString::fromLatin1(name)] = w != nullptr ? w->geometry() : QRect();
    }
    for (QPushButton* b : m.navigationButtons() + QList<QPushButton*>{m.selectRam, m.selectEeprom, m.selectFile,
                                                                      m.buttonSend, m.buttonGet, m.buttonGo,
                                                                      m.buttonStop})
        p.places[b->text()] = b->geometry();
    DataPanel& d = *app.DATAP;
    for (Word source : {0, 1, 2, 3}) {
        Commit(d.selectSource, source);
        QApplication::processEvents();
        for (QCustomPlot* plot : d.findChildren<QCustomPlot*>())
            if (plot->isVisible()) p.plots[plot->accessibleName()] = plot->size();
        p.places[QStringLiteral("R bar %1").arg(source)] = d.barRed->geometry();
    }
    // The graph panel in place of the data panel, as the recorder's button shows it.
    QTest::mouseClick(app.RECP->buttonShowGraph, Qt::LeftButton);
    QApplication::processEvents();
    p.plots[QStringLiteral("recorded signal")] = app.GRAPHP->plots[0]->size();
    QTest::mouseClick(app.GRAPHP->buttonGpClose, Qt::LeftButton);
    Commit(d.selectSource, 0);
    return p;
}

void ResizeMain(App& app, QSize size) {
    app.MAINP->resize(size);
    QApplication::processEvents();
}

TEST(WindowSize, DisplayAreaTakesTheRoomOfALargerMainWindow) {
    AppHarness h;
    h.StartOffline();
    App& a = *h.app;
    MainPanel& m = *a.MAINP;
    ASSERT_TRUE(m.isVisible());

    // Default size: the places of old.
    EXPECT_EQ(m.size(), kDefault);
    EXPECT_EQ(m.minimumSize(), kDefault);
    const Placement before = Measure(a);
    EXPECT_EQ(before.places.at("DATAP"), QRect(288, 63, 744, 584));
    EXPECT_EQ(before.places.at("GRAPHP"), QRect(288, 63, 744, 584));
    EXPECT_EQ(before.places.at("PARAP"), QRect(8, 119, 272, 470));

    // Larger: the display area and every plot in it grow, the work side stays.
    ResizeMain(a, {1600, 1000});
    ASSERT_EQ(m.size(), QSize(1600, 1000));
    const Placement large = Measure(a);
    for (const auto& [name, place] : before.places) {
        SCOPED_TRACE(name.toStdString());
        if (name == "DATAP" || name == "GRAPHP")
            EXPECT_EQ(large.places.at(name), QRect(288, 63, 1600 - 288 - 8, 1000 - 63 - 8));
        else if (name.startsWith("R bar"))
            EXPECT_GT(large.places.at(name).width(), place.width());
        else
            EXPECT_EQ(large.places.at(name), place);
    }
    ASSERT_EQ(large.plots.size(), before.plots.size());
    for (const auto& [name, size] : before.plots) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_GT(large.plots.at(name).width(), size.width());
        EXPECT_GT(large.plots.at(name).height(), size.height());
    }
    EXPECT_EQ(m.decoration->width(), 1600);

    // Never smaller than the default; back at the default, all is where it was.
    ResizeMain(a, {900, 500});
    EXPECT_EQ(m.size(), kDefault);
    const Placement again = Measure(a);
    EXPECT_EQ(again.places, before.places);
    EXPECT_EQ(again.plots, before.plots);
}

// Rows of `label` (as painted) that hold a dark pixel: the height of the digits.
int DigitHeight(QLabel* label) {
    const QImage image = label->grab().toImage();
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(WindowSize, BigDisplayDigitsGrowWithTheirWindow) {
    AppHarness h;
    h.StartOffline();
    Commit(h.app->PGROUP->colorGroups, 1);  // the GRP display is shown
    for (auto [display, panel] : {std::pair{h.app->DATAP->dispColorNo, h.app->COLBIGP.get()},
                                  std::pair{h.app->DATAP->dispGroup, h.app->GRPBIGP.get()}}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        QTest::mouseDClick(display, Qt::LeftButton);
        ASSERT_TRUE(panel->isVisible());
        QApplication::processEvents();
        EXPECT_EQ(panel->number->font().pointSize(), 72);  // as before at the default size
        const int small = DigitHeight(panel->number);
        ASSERT_GT(small, 0);

        panel->resize(800, 600);
        QApplication::processEvents();
        const int large = DigitHeight(panel->number);
        EXPECT_GE(large, small * 5 / 2) << small << " -> " << large;
        EXPECT_LT(large, panel->number->height());  // whole, not cut

        panel->resize(260, 200);  // and back
        QApplication::processEvents();
        EXPECT_EQ(DigitHeight(panel->number), small);
    }
}

}  // namespace
}  // namespace varnek::apptest
