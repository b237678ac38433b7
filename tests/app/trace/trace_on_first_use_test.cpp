// The trace window is made when it is first opened. It collects nothing while closed, so the
// window made then holds what one made at start would: an empty list, the file dialog in the
// program's directory; and it traces from then on.
#include <gtest/gtest.h>

#include <QTest>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/trace/TraceWindow.h"
#include "core/Events.h"
#include "core/SensorExchanges.h"

namespace varnek::apptest {
namespace {

TEST(TraceWindowOnFirstUse, CtrlTMakesItAsItWouldHaveBeenMadeAtStart) {
    AppHarness h;
    h.Start(Line::Tcp);
    EXPECT_FALSE(h.app->TRACEW.made());

    QWidget* main = h.app->MAINP.get();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(h.app->TRACEW.made());
    TraceWindow& trace = *h.app->TRACEW;
    EXPECT_TRUE(trace.isVisible());
    trace.AppendPending();
    EXPECT_EQ(trace.model->rowCount(), 0);
    EXPECT_EQ(trace.saveDir, h.app->paths.ProjectDir);

    StopTriggeredStream(h.app->link, h.app->transport);
    trace.AppendPending();
    ASSERT_EQ(trace.model->rowCount(), 1);
    EXPECT_EQ(trace.model->index(0, 2).data().toString(), QStringLiteral("CmdTrigRec"));
}

}  // namespace
}  // namespace varnek::apptest
