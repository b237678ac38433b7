// Where each configuration file is read and written: the one rule that every program of the
// project (varnek, varnek-passwd) follows.
//
// Per-user files ("ComSettings.cfg", "IPComboBox.cfg", "StartupFile.cfg", "RecordFile.dat")
// live in ProjectDir: the program's directory when it is writable (a portable install),
// otherwise the per-user configuration directory (QStandardPaths::AppConfigLocation, for
// varnek ~/.config/VARNEK/varnek).
//
// Files that an administrator sets for everyone ("AccessPassword.cfg", "ComPorts.cfg") are
// read from the installation only, never from the per-user directory: first the program's
// directory, then the system configuration directory /etc/varnek. The first directory that
// holds the file wins and its file is taken whole; a copy further down, or one in the per-user
// directory, is not read and not merged, and the program says so on its error output.
//
// A copy installed by the package (the running program sits in the installation's program
// directory, /usr/bin) writes nothing next to itself, even when it may (as root): its per-user
// files live in the per-user configuration directory, and the administrator's files are read
// from (and varnek-passwd writes them to) the system configuration directory only.
#pragma once

#include <QString>
#include <QStringList>

namespace varnek {

inline constexpr char kSystemConfigDir[] = "/etc/varnek";

struct ConfigLocation {
    QString projectDir;       // per-user files
    QStringList installDirs;  // the administrator's files; the first directory holding one wins

    // The locations of a program installed in `programDir`. `userConfigDir` empty: the
    // per-user configuration directory of the running application.
    static ConfigLocation ForProgram(
        const QString& programDir, const QString& systemDir = QString::fromLatin1(kSystemConfigDir),
        const QString& userConfigDir = {});
    // The locations of a copy installed by the package: nothing in its own directory.
    static ConfigLocation ForInstalledProgram(
        const QString& systemDir = QString::fromLatin1(kSystemConfigDir),
        const QString& userConfigDir = {});
    // The locations of the running program (the directory of its executable): those of an
    // installed copy when that is the installation's program directory, else ForProgram.
    static ConfigLocation ForThisProgram();
    // Everything in one directory: a self-contained copy of the files (and tests).
    static ConfigLocation InOneDirectory(const QString& dir);

    // A per-user file.
    QString UserFile(const char* name) const;

    struct SharedFile {
        QString path;         // the copy that is read; without any, where it would be read
        bool exists = false;  // a copy exists (an unreadable or dangling one counts)
        QStringList ignored;  // other copies, which are not read
    };
    // An administrator's file.
    SharedFile Shared(const char* name) const;
    // Where a tool that sets an administrator's file writes it: the copy that is read when
    // there is one, otherwise the first installation directory that can be written (created
    // when missing). Empty when none can.
    QString SharedFileToWrite(const char* name) const;
};

}  // namespace varnek
