/*
 * Decides which directory each configuration file is read from or written to. The factory
 * functions fill projectDir, which holds per-user files, and installDirs, an ordered list for the
 * administrator's files. Shared scans installDirs in order: the first copy present is the one
 * read, and later copies, along with a per-user copy outside the installation, are listed as
 * ignored. SharedFileToWrite reuses Shared and creates an installation directory only when no copy
 * exists.
 */
#include "core/ConfigLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace varnek {
namespace {

QString FileIn(const QString& dir, const char* name) {
    return QDir::toNativeSeparators(QDir(dir).filePath(QString::fromLatin1(name)));
}

// A file that is there, readable or not; a dangling link counts, so that a broken
// administrator's file is reported as damaged instead of being taken as absent.
bool Present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool SameDir(const QString& a, const QString& b) {
    return QDir(a) == QDir(b);
}

}  // namespace

ConfigLocation ConfigLocation::ForProgram(const QString& programDir, const QString& systemDir,
                                          const QString& userConfigDir) {
    const QFileInfo program(programDir);
    QString project = programDir;
    // A program directory that is missing or not writable sends per-user files to the user
    // configuration directory. An explicit `userConfigDir` wins over the standard location.
    if (!(program.isDir() && program.isWritable()))
        project = userConfigDir.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                      : userConfigDir;
    // The program directory stays the first installation directory even when it cannot be written,
    // so an administrator's file placed there is still read first.
    return {project, {programDir, systemDir}};
}

ConfigLocation ConfigLocation::ForInstalledProgram(const QString& systemDir,
                                                   const QString& userConfigDir) {
    const QString user = userConfigDir.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                             : userConfigDir;
    return {user, {systemDir}};
}

ConfigLocation ConfigLocation::ForThisProgram() {
    const QString dir = QCoreApplication::applicationDirPath();
#ifdef VARNEK_INSTALL_BINDIR
    // The build knows where the package puts the programs.
    if (SameDir(dir, QString::fromUtf8(VARNEK_INSTALL_BINDIR))) return ForInstalledProgram();
#endif
    return ForProgram(dir);
}

ConfigLocation ConfigLocation::InOneDirectory(const QString& dir) {
    return {dir, {dir}};
}

QString ConfigLocation::UserFile(const char* name) const {
    return FileIn(projectDir, name);
}

ConfigLocation::SharedFile ConfigLocation::Shared(const char* name) const {
    SharedFile out;
    for (const QString& dir : installDirs) {
        const QString path = FileIn(dir, name);
        if (!Present(path)) continue;
        if (out.exists) {
            out.ignored << path;
        } else {
            out.path = path;
            out.exists = true;
        }
    }
    bool projectIsInstall = false;
    // When projectDir is one of the installation directories, its copy was already handled by the
    // loop above and must not also be listed as ignored.
    for (const QString& dir : installDirs)
        projectIsInstall = projectIsInstall || SameDir(dir, projectDir);
    if (!projectIsInstall && Present(UserFile(name))) out.ignored << UserFile(name);
    // With no copy anywhere, path names where the first installation directory would hold it; it
    // stays empty when installDirs is empty.
    if (!out.exists && !installDirs.isEmpty()) out.path = FileIn(installDirs.first(), name);
    return out;
}

QString ConfigLocation::SharedFileToWrite(const char* name) const {
    const SharedFile shared = Shared(name);
    if (shared.exists) return shared.path;
    for (const QString& dir : installDirs) {
        // mkpath creates a missing directory. A directory that cannot be created, or that is not
        // writable, is skipped in favour of the next one.
        if (!QDir().mkpath(dir)) continue;
        const QFileInfo info(dir);
        if (info.isDir() && info.isWritable()) return FileIn(dir, name);
    }
    return {};
}

}  // namespace varnek
