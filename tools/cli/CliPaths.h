// Paths as varnek-cli's messages show them, and whether a file can be written before a sensor
// is asked for its contents.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace varnek::cli {

inline QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A file can be written where it is, or created in its directory.
inline bool Writable(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) return file.isFile() && file.isWritable();
    const QFileInfo dir(file.absolutePath());
    return dir.isDir() && dir.isWritable();
}

}  // namespace varnek::cli
