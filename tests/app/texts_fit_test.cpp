// Texts the operator must read whole: the sensor's identification on the connection panel's
// status, a long device path in the COM-PORT box and on the data panel (shortened in the
// middle, the whole path as tool tip), the title of the wrong-password pop-up. Each is measured
// against the room its control gives it, at the default scale and, in a child run of this
// same test, with QT_SCALE_FACTOR=1.5 (which must be set before the QApplication exists).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/Startup.h"
#include "app/connection/ConnectionPanel.h"
#include "app/display/DataPanel.h"
#include "toolkit/ElidedText.h"
#include "toolkit/QtPopups.h"
#include "toolkit/ValueRing.h"

namespace varnek::apptest {
namespace {

// The width a line edit paints its text in: the contents rectangle less the frame and the
// line edit's own margin of 2 pixels a side.
int TextRoom(const QLineEdit* e) {
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
    const QMargins m = e->textMargins();
    return e->contentsRect().width() - 2 * frame - 4 - m.left() - m.right();
}

int TextRoom(const QComboBox* c) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
}

template <class Control>
void ExpectWhole(const Control* c, const QString& text) {
    EXPECT_LE(c->fontMetrics().horizontalAdvance(text), TextRoom(c)) << text.toStdString();
}

// The text shows whole, or shortened in the middle with the whole text as tool tip.
template <class Control>
void ExpectWholeOrMiddleElided(const Control* c, const QString& full) {
    const QString shown = ShownText(c);
    EXPECT_LE(c->fontMetrics().horizontalAdvance(shown), TextRoom(c)) << shown.toStdString();
    if (shown == full) return;
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 5) << shown.toStdString();  // "COM250" and more kept at the start
    EXPECT_TRUE(full.startsWith(shown.left(cut))) << shown.toStdString();
    const QString tail = shown.mid(cut + 1);
    EXPECT_GE(tail.size(), 6) << shown.toStdString();  // the end of the path kept
    EXPECT_TRUE(full.endsWith(tail)) << shown.toStdString();
    EXPECT_EQ(c->toolTip().toStdString(), full.toStdString());
}

TEST(TextsFit, IdentificationPortPathsAndPopupTitle) {
    AppHarness h;
    h.PrepareSensor(Line::Serial);
    // The adapter reached by a stable name of the length such names have.
    const QString device = h.path("usb-FTDI_FT232R_USB_UART_A9K7Q2XZ-if00-port0");
    ASSERT_TRUE(QFile::link(h.pty->slavePath(), device));
    h.app->transport.portMap.SetEntry(kSimComPort, device);
    StartProgram(*h.app);
    ASSERT_EQ(h.app->link.LinkOk(), 1);
    const QString portText = QStringLiteral("COM%1  %2").arg(kSimComPort).arg(device);

    ExpectWholeOrMiddleElided(h.app->DATAP->comPortDisplay, portText);

    QTest::mouseClick(h.app->MAINP->buttonConnect, Qt::LeftButton);
    ConnectionPanel& p = *h.app->INTERFACEP;
    ASSERT_TRUE(p.isVisible());
    EXPECT_EQ(p.status->text(), QStringLiteral("VARNEK-SIM CS-1 V1.0 SN 000001"));
    ExpectWhole(p.status, p.status->text());
    EXPECT_TRUE(p.failureReason->isVisibleTo(&p));  // the reason line stays under the status
    ASSERT_EQ(p.comPort->currentText(), portText);
    ExpectWholeOrMiddleElided(static_cast<const QComboBox*>(p.comPort), portText);

    // The wrong-password pop-up: its title must fit the title bar a window manager draws over
    // the box, the title in the title-bar font beside a window icon and three buttons.
    QtPopups popups(h.app->MAINP.get());
    int boxWidth = 0;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        boxWidth = box->width();
        box->accept();
    });
    popups.MessagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("Wrong password. \nPlease try again."));
    ASSERT_EQ(title, QStringLiteral("ATTENTION!"));
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(boxWidth, QFontMetrics(titleFont).horizontalAdvance(title) + 4 * bar);
}

// The same checks with every size scaled by 1.5, in a child run of this test binary.
TEST(TextsFit, AtScaleOneAndAHalf) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) GTEST_SKIP() << "this is the child run";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TextsFit.IdentificationPortPathsAndPopupTitle")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

}  // namespace
}  // namespace varnek::apptest
