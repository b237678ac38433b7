// F9 (Send), F10 (Get), F11 (Go) and F12 (Stop) pressed in any window of the program act as
// in the main window: the mean-value teach panel, the 3-sides view and the big displays.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/acquisition/Acquisition.h"
#include "app/display/DataPanel.h"
#include "app/display/SidesViewPanel.h"
#include "app/teach/MeanTeachPanel.h"

namespace varnek::apptest {
namespace {

// Presses F12 in `window` from the pause after the third live frame.
class StopByKey : public LiveFrameProbe {
public:
    void FrameShown(double) override {
        if (++frames == 3) QTimer::singleShot(0, [this] { QTest::keyClick(window, Qt::Key_F12); });
    }
    QWidget* window = nullptr;
    int frames = 0;
};

// Makes `window` the active window and presses `key` in it; returns when the button the key
// stands for was clicked and its operation has ended.
void Press(QWidget* window, Qt::Key key, QPushButton* button) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(window, key);
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(5000));
}

TEST(FKeys, ActInEveryWindowAsInTheMainWindow) {
    AppHarness h;
    StopByKey stop;
    h.app->live.probe = &stop;
    h.Start(Line::Tcp);
    ASSERT_EQ(h.app->link.LinkOk(), 1);
    App& a = *h.app;
    MainPanel& m = *a.MAINP;
    for (QWidget* window : QList<QWidget*>{a.MAINP.get(), a.TEACHP.get(), a.P3SIDESVIEW.get(),
                                           a.COLBIGP.get(), a.GRPBIGP.get()}) {
        SCOPED_TRACE(window->objectName().toStdString());
        h.model.clearReceived();
        Press(window, Qt::Key_F10, m.buttonGet);
        EXPECT_EQ(h.commands(), QList<Word>{CmdGetHeader} + Repeat(CmdGetRow, kCttRows));

        h.model.clearReceived();
        Press(window, Qt::Key_F9, m.buttonSend);
        EXPECT_EQ(h.commands(), QList<Word>{CmdSendHeader} + Repeat(CmdSendRow, kCttRows));

        // F11 starts the live mode, F12 in the same window ends it.
        h.model.clearReceived();
        stop.frames = 0;
        stop.window = window;
        Press(window, Qt::Key_F11, m.buttonGo);
        EXPECT_EQ(stop.frames, 3);
        EXPECT_EQ(h.commands(), Repeat(CmdGetData, 3));
        EXPECT_EQ(a.RunFlag, 0);
        EXPECT_FALSE(Dimmed(m.buttonGo));
        EXPECT_EQ(a.link.LinkOk(), 1);
    }
}

}  // namespace
}  // namespace varnek::apptest
