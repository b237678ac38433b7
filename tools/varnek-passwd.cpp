// varnek-passwd: sets the access password of the offset-calibration panel. It writes a salted
// hash to "AccessPassword.cfg" in the given directory (the program's directory by default:
// the directory of this tool, which is installed next to varnek). The clear text is read from
// the terminal without echo, twice, and is never stored.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "link/FileNames.h"
#include "shell/AccessPassword.h"

namespace {

QString ReadHidden(const char* prompt) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && args[1].startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "usage: varnek-passwd [DIRECTORY]\n"
                             "Sets the access password of the offset panel; writes %s into DIRECTORY\n"
                             "(default: the directory of this program).\n", varnek::files::kAccessPassword);
        return 2;
    }
    const QString dir = args.size() == 2 ? args[1] : QCoreApplication::applicationDirPath();
    const QString first = ReadHidden("New access password (1 to 20 characters): ");
    if (first.isEmpty() || first.size() > 20) {
        std::fprintf(stderr, "varnek-passwd: the password must have 1 to 20 characters; nothing changed.\n");
        return 1;
    }
    if (ReadHidden("Repeat it: ") != first) {
        std::fprintf(stderr, "varnek-passwd: the two entries differ; nothing changed.\n");
        return 1;
    }
    varnek::AccessPassword password;
    const QString file = QDir(dir).filePath(QString::fromLatin1(varnek::files::kAccessPassword));
    if (!password.Store(file, first)) {
        std::fprintf(stderr, "varnek-passwd: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::fprintf(stderr, "varnek-passwd: access password stored in %s\n", qPrintable(file));
    return 0;
}
