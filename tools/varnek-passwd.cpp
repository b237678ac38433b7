// varnek-passwd: sets the access password of the offset-calibration panel. It writes a salted
// hash to "AccessPassword.cfg" where varnek reads it (core/ConfigLocation.h): the copy that is
// in force when there is one, otherwise the program's directory when this tool can write it,
// otherwise /etc/varnek. The program is the varnek next to this tool unless a directory is
// given. The clear text is read twice from standard input (without echo on a terminal; a
// script can pipe both lines in) and is never stored. A symbolic link in the file's place is
// refused.
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "core/AccessPassword.h"
#include "core/ConfigLocation.h"
#include "core/FileNames.h"

namespace {

constexpr int kMaxPasswordChars = 20;  // what the password field of the program accepts

// Reads one line from `in` (the one stream over standard input, so that a second line that
// arrived with the first is not lost in a buffer). Null at the end of the input.
QString ReadHidden(QTextStream& in, const char* prompt) {
    const bool tty = isatty(STDIN_FILENO) != 0;
    termios saved{};
    const bool quiet = tty && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    if (quiet) {
        termios noEcho = saved;
        noEcho.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
    }
    QString line = in.readLine();
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return line;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: varnek-passwd [--system-dir DIR] [PROGRAM-DIRECTORY]\n"
                 "Sets the access password of the offset panel of the varnek program in\n"
                 "PROGRAM-DIRECTORY (default: the directory of this tool). It writes %s\n"
                 "where that program reads it: the copy in force if there is one (the program's\n"
                 "directory first, then %s), otherwise the program's directory if it can be\n"
                 "written, otherwise %s. The password (1 to %d characters) is read twice\n"
                 "from standard input.\n",
                 varnek::files::kAccessPassword, varnek::kSystemConfigDir, varnek::kSystemConfigDir,
                 kMaxPasswordChars);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The per-user directory of the program (not of this tool), for the notes below.
    QCoreApplication::setApplicationName(QStringLiteral("varnek"));
    QCoreApplication::setOrganizationName(QStringLiteral("VARNEK"));

    QString programDir = QCoreApplication::applicationDirPath();
    QString systemDir = QString::fromLatin1(varnek::kSystemConfigDir);
    const QStringList args = app.arguments().mid(1);
    bool programDirGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--system-dir") && i + 1 < args.size()) {
            systemDir = args[++i];
        } else if (!args[i].startsWith(QLatin1Char('-')) && !programDirGiven) {
            programDir = args[i];
            programDirGiven = true;
        } else {
            return Usage();
        }
    }
    if (!QFileInfo(programDir).isDir()) {
        std::fprintf(stderr, "varnek-passwd: %s is not a directory; nothing changed.\n",
                     qPrintable(programDir));
        return 1;
    }

    const varnek::ConfigLocation where = varnek::ConfigLocation::ForProgram(programDir, systemDir);
    const QString file = where.SharedFileToWrite(varnek::files::kAccessPassword);
    if (file.isEmpty()) {
        std::fprintf(
            stderr,
            "varnek-passwd: neither %s nor %s can be written (run it as the administrator);"
            " nothing changed.\n",
            qPrintable(programDir), qPrintable(systemDir));
        return 1;
    }

    // A link there may have been put by whoever can write that directory, to have this tool
    // (often run by the administrator) overwrite the file it points to.
    if (QFileInfo(file).isSymbolicLink()) {
        std::fprintf(stderr,
                     "varnek-passwd: %s is a symbolic link, which is not written through "
                     "(remove the link first); nothing changed.\n",
                     qPrintable(file));
        return 1;
    }

    QTextStream in(stdin);
    const QString first = ReadHidden(in, "New access password (1 to 20 characters): ");
    if (first.isEmpty() || first.size() > kMaxPasswordChars) {
        std::fprintf(stderr,
                     "varnek-passwd: the password must have 1 to %d characters; nothing changed.\n",
                     kMaxPasswordChars);
        return 1;
    }
    if (ReadHidden(in, "Repeat it: ") != first) {
        std::fprintf(stderr, "varnek-passwd: the two entries differ; nothing changed.\n");
        return 1;
    }
    varnek::AccessPassword password;
    if (!password.Store(file, first)) {
        std::fprintf(stderr, "varnek-passwd: cannot write %s; nothing changed.\n",
                     qPrintable(file));
        return 1;
    }
    // Every operator's program must read it, whatever this user's umask: a file that is there
    // but unreadable locks the panel. The system directory may have just been made.
    const QString dir = QFileInfo(file).absolutePath();
    if (QDir(dir) == QDir(systemDir))
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    std::fprintf(stdout, "varnek-passwd: access password stored in %s\n",
                 qPrintable(QDir::toNativeSeparators(file)));
    for (const QString& copy : where.Shared(varnek::files::kAccessPassword).ignored)
        std::fprintf(stdout,
                     "varnek-passwd: note: %s is not read by the program; %s takes precedence.\n",
                     qPrintable(copy), qPrintable(file));
    return 0;
}
