// Connection attempts from the connection panel, as the operator makes them: why an attempt
// could not open the port or reach the server stays readable beside the status display, and
// connecting by one route (RS-232 or TCP/IP) closes the other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "AppHarness.h"
#include "app/MainPanel.h"
#include "app/connection/ConnectionPanel.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/ValueRing.h"

namespace varnek::apptest {
namespace {

constexpr const char* kId = "VARNEK CS-1 SN 815";

// The connection panel brought forward with the navigation button, as the operator does.
ConnectionPanel& OpenConnectionPanel(AppHarness& h) {
    QTest::mouseClick(h.app->MAINP->buttonConnect, Qt::LeftButton);
    return *h.app->INTERFACEP;
}

void ChooseSerial(AppHarness& h, Word comPort) {
    ConnectionPanel& p = *h.app->INTERFACEP;
    Commit(p.interfaceType, kInterfaceRs232);
    Commit(p.comPort, comPort);
}

void ChooseTcp(AppHarness& h, quint16 port) {
    ConnectionPanel& p = *h.app->INTERFACEP;
    Commit(p.interfaceType, kInterfaceTcp);
    p.serverName->SetText(QStringLiteral("127.0.0.1"));
    emit p.serverName->committed();
    p.portNumber->setFocus();
    p.portNumber->selectAll();
    QTest::keyClicks(p.portNumber, QString::number(port));
}

void TryToConnect(AppHarness& h) {
    QTest::mouseClick(h.app->INTERFACEP->buttonTryToConnect, Qt::LeftButton);
}

// A loopback port on which nothing listens: connections to it are refused.
quint16 RefusingPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// How many descriptors of this process have `device` open.
int DescriptorsOpenOn(const QString& device) {
    const QString target = QFileInfo(device).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        n += QFileInfo(fds.filePath(fd)).symLinkTarget() == target;
    return n;
}

TEST(ConnectionRoutes, WhyAnAttemptFailedStaysBesideTheStatusUntilOneSucceeds) {
    AppHarness h;
    h.model.setIdText(kId);
    h.Start(Line::Tcp);
    h.app->transport.portMap.SetEntry(kSimComPort, h.path("ttyGone"));
    h.app->transport.portMap.SetEntry(2, QString());
    ConnectionPanel& p = OpenConnectionPanel(h);
    EXPECT_TRUE(p.failureReason->text().isEmpty());

    const quint16 refusing = RefusingPort();
    struct Case {
        const char* name;
        std::function<void()> choose;
        QString reason;
    } const cases[] = {
        {"refused TCP port", [&] { ChooseTcp(h, refusing); },
         QStringLiteral("UnableToEstablishConnection: 127.0.0.1:%1: Connection refused").arg(refusing)},
        {"missing serial device", [&] { ChooseSerial(h, kSimComPort); },
         QStringLiteral("No serial port found: %1: ").arg(h.path("ttyGone"))},
        {"COM port without a device", [&] { ChooseSerial(h, 2); },
         QStringLiteral("Invalid port number: COM2 is assigned no device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        TryToConnect(h);
        // Both status displays end showing "TIMEOUT"; the reason is read beside them.
        EXPECT_TRUE(h.InFailureState());
        EXPECT_TRUE(p.failureReason->isVisible());
        EXPECT_TRUE(p.failureReason->text().startsWith(c.reason)) << p.failureReason->text().toStdString();
    }

    ChooseTcp(h, h.tcp->port());
    TryToConnect(h);
    EXPECT_TRUE(h.StatusIs(QString::fromLatin1(kId)));
    EXPECT_TRUE(p.failureReason->text().isEmpty());
}

TEST(ConnectionRoutes, ChoosingRs232ClosesTheTcpConnection) {
    AppHarness h;
    h.model.setIdText(kId);
    h.Start(Line::Tcp);
    ASSERT_TRUE(h.tcp->hasClient());
    h.pty = std::make_unique<sim::PtySensorPort>(h.model);
    ASSERT_TRUE(h.pty->open());
    h.app->transport.portMap.SetEntry(kSimComPort, h.pty->slavePath());
    QSignalSpy clientGone(h.tcp.get(), &sim::TcpSensorServer::clientDisconnected);

    OpenConnectionPanel(h);
    ChooseSerial(h, kSimComPort);
    TryToConnect(h);
    ASSERT_TRUE(h.StatusIs(QString::fromLatin1(kId)));
    EXPECT_TRUE(clientGone.count() > 0 || clientGone.wait(2000));
    EXPECT_FALSE(h.tcp->hasClient());

    // The server going away later is none of the serial link's business: the operator works
    // on over RS-232 without a "Server has closed connection!" pop-up.
    h.tcp->close();
    h.model.clearReceived();
    QTest::mouseClick(h.app->MAINP->buttonGet, Qt::LeftButton);
    EXPECT_EQ(h.commands(), QList<Word>{CmdGetHeader} + Repeat(CmdGetRow, 15));
    EXPECT_TRUE(h.popups.messages().isEmpty());
}

TEST(ConnectionRoutes, ChoosingTcpClosesTheSerialPort) {
    AppHarness h;
    h.model.setIdText(kId);
    h.Start(Line::Serial);
    const QString line = h.pty->slavePath();
    const int simulatorsOwn = 1;  // the pseudo-terminal keeps its slave side open itself
    ASSERT_EQ(DescriptorsOpenOn(line), simulatorsOwn + 1);
    h.tcp = std::make_unique<sim::TcpSensorServer>(h.model);
    ASSERT_TRUE(h.tcp->listen());

    OpenConnectionPanel(h);
    ChooseTcp(h, h.tcp->port());
    TryToConnect(h);
    ASSERT_TRUE(h.StatusIs(QString::fromLatin1(kId)));
    EXPECT_EQ(DescriptorsOpenOn(line), simulatorsOwn);
}

}  // namespace
}  // namespace varnek::apptest
