// varnek-cli: the VARNEK colour sensor from the command line (see --help). A QCoreApplication:
// no display is needed.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "tools/cli/CliOptions.h"
#include "tools/cli/Session.h"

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The window's names: the per-user configuration directory is the same
    // (~/.config/VARNEK/varnek).
    QCoreApplication::setApplicationName(QStringLiteral("varnek"));
    QCoreApplication::setOrganizationName(QStringLiteral("VARNEK"));

    const varnek::cli::ParseResult parsed =
        varnek::cli::ParseArguments(QCoreApplication::arguments().mid(1));
    if (!parsed.options) {
        Fail(parsed.error + QStringLiteral(" (see --help)"));
        return varnek::cli::kExitUsage;
    }

    varnek::cli::Session session(*parsed.options, stdout, stderr);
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
