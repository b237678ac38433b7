#include "core/ComPortMap.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <cstring>

namespace varnek {
namespace {

struct Range {
    int first;
    const char* prefix;
};
constexpr Range kRanges[] = {{1, "/dev/ttyS"}, {101, "/dev/ttyUSB"}, {201, "/dev/ttyACM"}};
constexpr int kRangeSize = 99;

}  // namespace

void ComPortMap::Load(const QString& filePath) {
    // Only a regular file: a pipe could block the start, a device never ends.
    if (!QFileInfo(filePath).isFile()) return;
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Lines are collected up to kMaxLineBytes; the rest of a longer line is passed over up to
    // its LF, so that no part of it is ever read as a line of its own.
    QByteArray line;
    line.reserve(kMaxLineBytes);
    bool overlong = false;
    char block[16384];
    qint64 total = 0;
    bool complete = false;  // the file's end was reached: its last line is whole
    while (total < kMaxFileBytes) {
        const qint64 n = f.read(block, sizeof block);
        complete = n == 0;
        if (n <= 0) break;
        total += n;
        for (qint64 i = 0; i < n; ++i) {
            const char c = block[i];
            if (c == '\n') {
                if (!overlong) ParseLine(line.constData(), line.size());
                line.resize(0);
                overlong = false;
            } else if (overlong) {
                continue;
            } else if (line.size() < kMaxLineBytes) {
                line.append(c);
            } else {
                overlong = true;
            }
        }
    }
    if (complete && !overlong) ParseLine(line.constData(), line.size());
}

void ComPortMap::ParseLine(const char* line, qsizetype size) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    qsizetype i = 0;
    while (i < size && blank(line[i])) ++i;
    int port = 0;
    int digits = 0;
    while (i < size && line[i] >= '0' && line[i] <= '9') {
        if (++digits > 5) return;
        port = port * 10 + (line[i++] - '0');
    }
    if (digits == 0) return;
    while (i < size && blank(line[i])) ++i;
    if (i == size || line[i] != '=') return;
    ++i;
    while (i < size && blank(line[i])) ++i;
    qsizetype end = size;
    while (end > i && blank(line[end - 1])) --end;
    if (end == i || port < 1 || port > 65535) return;
    // A device path cannot hold a zero byte: the system would open the path cut short there.
    if (std::memchr(line + i, '\0', static_cast<std::size_t>(end - i))) return;
    overrides_[port] = QString::fromUtf8(line + i, end - i);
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
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.port < b.port; });
    return out;
}

}  // namespace varnek
