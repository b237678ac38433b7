// varnek-cli: the VARNEK colour sensor from the command line (see --help). The commands are the
// varnek_cli library (the link core only); this program adds what needs widgets: `history ...
// plot` draws with the history window's plot, in a QApplication on the offscreen platform, so
// that no display is needed. Every other command runs in a QCoreApplication.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>

#include "tools/cli/CliOptions.h"
#include "tools/cli/Session.h"
#include "toolkit/HistoryPlot.h"

namespace {

// Ctrl-C and SIGTERM reach the event loop through a pipe: the handler only writes a byte.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const char byte = static_cast<char>(signal);
    (void)!::write(g_signalPipe[1], &byte, 1);
    // A second one ends the program at once.
    std::signal(signal, SIG_DFL);
}

void Fail(const QString& message) {
    std::fprintf(stderr, "varnek-cli: %s\n", qPrintable(message));
}

bool DrawsPlot(const varnek::cli::ParseResult& parsed) {
    return parsed.options && parsed.options->command == varnek::cli::Command::History &&
           parsed.options->history.action == varnek::cli::HistoryAction::Plot;
}

bool RenderPicture(const varnek::RecordHistory& h, varnek::RecordTime from, varnek::RecordTime to,
                   const std::vector<varnek::RecordSignal>& shown, int width, int height,
                   const QString& path, QString* error) {
    varnek::RecordSignalSet set;
    for (varnek::RecordSignal s : shown) set.set(static_cast<std::size_t>(s));
    if (shown.empty()) set = varnek::AllRecordSignals();
    return varnek::RenderHistoryPicture(h, from, to, set, QSize(width, height), path, error);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const varnek::cli::ParseResult parsed = varnek::cli::ParseArguments(arguments);
    const bool drawing = DrawsPlot(parsed);
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app(drawing ? new QApplication(argc, argv)
                                                        : new QCoreApplication(argc, argv));
    QCoreApplication& application = *app;
    // The window's names: the per-user configuration directory is the same
    // (~/.config/VARNEK/varnek).
    QCoreApplication::setApplicationName(QStringLiteral("varnek"));
    QCoreApplication::setOrganizationName(QStringLiteral("VARNEK"));

    if (!parsed.options) {
        Fail(parsed.error + QStringLiteral(" (see --help)"));
        return varnek::cli::kExitUsage;
    }

    varnek::cli::Session session(*parsed.options, stdout, stderr);
    session.historyPicture = RenderPicture;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, [&session] {
            char drained[16];
            while (::read(g_signalPipe[0], drained, sizeof drained) > 0) {
            }
            session.Stop();
        });
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    const int status = session.Run();
    std::fflush(stdout);
    if (!session.error().isEmpty()) Fail(session.error());
    return status;
}
