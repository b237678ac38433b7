// The program as it is shipped: the built `varnek`, started as the operator starts it (its own
// main, no test harness), reaches a simulated sensor and keeps running. The other tests build
// the panels inside the test; this one covers what only the real start does (the font set-up
// beside Qt's start, the link opened before the panels, the event loop).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"
#include "sim/WireWords.h"

#ifdef VARNEK_PROGRAM

namespace varnek {
namespace {

TEST(ProgramTest, StartsAsShippedReachesTheSensorAndKeepsRunning) {
    sim::SensorModel model;
    sim::TcpSensorServer sensor(model);
    ASSERT_TRUE(sensor.listen()) << qPrintable(sensor.errorString());
    int idRequests = 0;
    QObject::connect(&sensor, &sim::SensorEndpoint::frameReceived, [&](const QByteArray& bytes) {
        if (sim::wordAt(bytes, 1) == sim::code(sim::Command::CmdGetId)) ++idRequests;
    });

    // A program in a writable directory of its own keeps its files there: this start reads
    // nothing of the machine's configuration. TCP to the simulated sensor.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("varnek"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEK_PROGRAM), program));
    QFile settings(dir.filePath(QStringLiteral("ComSettings.cfg")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("1\r\n1\r\n1\r\n127.0.0.1\r\n%1\r\n").arg(sensor.port()).toLatin1());
    settings.close();

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted(10000)) << qPrintable(run.errorString());

    // Sanitizer builds start several times slower.
    const QDeadlineTimer limit(60000);
    while (idRequests == 0 && run.state() == QProcess::Running && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(idRequests, 1) << "the program never asked for the sensor's identification";
    // Still running a moment later: it has entered its event loop, not ended or crashed.
    const QDeadlineTimer settle(500);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(run.state(), QProcess::Running) << run.readAll().toStdString();

    run.terminate();
    if (!run.waitForFinished(10000)) {
        run.kill();
        run.waitForFinished(5000);
    }
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_FALSE(output.contains(QStringLiteral("AddressSanitizer")) ||
                 output.contains(QStringLiteral("runtime error:")))
        << output.toStdString();
}

}  // namespace
}  // namespace varnek

#endif  // VARNEK_PROGRAM
