// How a COM-port number reaches a device on this machine. The link settings keep a port
// number (1 = the first port) as the operator knows it from the sensor's manual; on Linux the
// numbers map to device paths:
//   1..99    -> /dev/ttyS0 .. /dev/ttyS98       (on-board serial ports)
//   101..199 -> /dev/ttyUSB0 .. /dev/ttyUSB98   (USB-serial adapters)
//   201..299 -> /dev/ttyACM0 .. /dev/ttyACM98   (USB modem-class adapters)
// and the administrator's file "ComPorts.cfg" (read from the installation, see
// core/ConfigLocation.h) overrides or adds any number, one "NUMBER=PATH" line each (e.g.
// "7=/dev/pts/3" or "3=/dev/serial/by-id/..."), so any device path, a pseudo-terminal
// included, can be reached without touching the "ComSettings.cfg" format.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace varnek {

class ComPortMap {
public:
    // The longest line that is read; a longer line is skipped whole, up to its line end.
    static constexpr int kMaxLineBytes = 1024;
    // Reading stops after this much of a file.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Reads "NUMBER=PATH" lines (blanks allowed around both parts; NUMBER 1..65535, up to five
    // digits; PATH without zero bytes); blank lines, comments ('#') and malformed lines are
    // skipped. One pass over the
    // bytes, so a hostile file costs no more than its length. A missing or unreadable file,
    // or one that is not a regular file, leaves only the built-in ranges.
    void Load(const QString& filePath);
    void SetEntry(int port, const QString& devicePath) { overrides_[port] = devicePath; }
    // The numbers the file (or SetEntry) maps, with their device paths.
    const QMap<int, QString>& Entries() const { return overrides_; }

    // Device path for a port number; empty when the number maps to nothing.
    QString DevicePath(int port) const;
    // The port number that reaches `devicePath` (overrides first, then the built-in ranges);
    // 0 when none does.
    int PortNumber(const QString& devicePath) const;

    struct Entry {
        int port = 0;
        QString devicePath;
        QString description;
    };
    // The serial ports this machine reports, with their numbers, plus the file's entries.
    QList<Entry> AvailablePorts() const;

private:
    void ParseLine(const char* line, qsizetype size);

    QMap<int, QString> overrides_;
};

}  // namespace varnek
