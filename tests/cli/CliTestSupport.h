// Runs the varnek-cli program while this process keeps handling events, so that a simulated
// sensor living in the test (TCP server or pseudo-terminal) answers it.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace varnek::clitest {

inline const QString kCliProgram = QStringLiteral(VARNEK_CLI_PROGRAM);

struct CliRun {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
    // The error output as lines, without their line ends.
    QStringList errLines() const {
        return QString::fromLocal8Bit(err).split(u'\n', Qt::SkipEmptyParts);
    }
};

// Starts the program with `args`; `whileRunning` (if given) is called each time it writes to its
// standard output, with what it wrote so far, and may act on the process (send a signal).
inline CliRun RunCli(const QStringList& args, int timeoutMs = 20000,
                     const std::function<void(QProcess&, const QByteArray&)>& whileRunning = {}) {
    CliRun run;
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
        run.out += p.readAllStandardOutput();
        if (whileRunning) whileRunning(p, run.out);
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    p.start(kCliProgram, args);
    loop.exec();
    run.finished = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        p.kill();
        p.waitForFinished(3000);
    }
    run.out += p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.exitCode = p.exitCode();
    return run;
}

}  // namespace varnek::clitest
