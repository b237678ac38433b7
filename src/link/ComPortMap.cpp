/*
 * Maps COM-port numbers to device paths and back. Both lookups try the loaded overrides first and
 * then three fixed ranges of 99 numbers. AvailablePorts merges the system's port list with the
 * overrides, keeping one entry per number.
 */
#include "link/ComPortMap.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTextStream>

namespace varnek {
namespace {

struct Range {
    int first;
    const char* prefix;
};
// Number = first + device index: port 105 gives /dev/ttyUSB4, and /dev/ttyUSB4 gives 101 + 4 =
// 105.
constexpr Range kRanges[] = {{1, "/dev/ttyS"}, {101, "/dev/ttyUSB"}, {201, "/dev/ttyACM"}};
constexpr int kRangeSize = 99;

}  // namespace

void ComPortMap::Load(const QString& filePath) {
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    // Up to five digits, '=', then a path beginning with a non-blank, with the surrounding blanks
    // trimmed; '#' lines and blank lines cannot match.
    static const QRegularExpression line(QStringLiteral("^\\s*(\\d{1,5})\\s*=\\s*(\\S.*?)\\s*$"));
    int lines = 0;
    // At most 1000 lines of at most 4096 bytes are read; a later line for the same number replaces
    // an earlier one.
    while (!f.atEnd() && lines++ < 1000) {
        const QString text = QString::fromUtf8(f.readLine(4096));
        const auto m = line.match(text);
        if (!m.hasMatch()) continue;
        const int port = m.captured(1).toInt();
        if (port >= 1 && port <= 65535) overrides_[port] = m.captured(2);
    }
}

QString ComPortMap::DevicePath(int port) const {
    if (auto it = overrides_.find(port); it != overrides_.end()) return it.value();
    for (const Range& r : kRanges)
        if (port >= r.first && port < r.first + kRangeSize)
            return QString::fromLatin1(r.prefix) + QString::number(port - r.first);
    return {};
}

int ComPortMap::PortNumber(const QString& devicePath) const {
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it)
        if (it.value() == devicePath) return it.key();
    for (const Range& r : kRanges) {
        const QString prefix = QString::fromLatin1(r.prefix);
        if (!devicePath.startsWith(prefix)) continue;
        bool ok = false;
        const int n = devicePath.mid(prefix.size()).toInt(&ok);
        // The round trip rejects forms such as /dev/ttyS01, which toInt accepts but DevicePath
        // never produces.
        if (ok && n >= 0 && n < kRangeSize && devicePath == prefix + QString::number(n))
            return r.first + n;
    }
    return 0;
}

QList<ComPortMap::Entry> ComPortMap::AvailablePorts() const {
    QList<Entry> out;
    QMap<int, bool> seen;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const int n = PortNumber(info.systemLocation());
        if (n == 0 || seen.contains(n)) continue;
        seen[n] = true;
        out.append({n, info.systemLocation(), info.description()});
    }
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        if (seen.contains(it.key())) continue;
        seen[it.key()] = true;
        out.append({it.key(), it.value(), QStringLiteral("ComPorts.cfg")});
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.port < b.port; });
    return out;
}

}  // namespace varnek
