// How a COM-port number reaches a device on this machine. The link settings keep a port
// number (1 = the first port) as the operator knows it from the sensor's manual; on Linux the
// numbers map to device paths:
//   1..99    -> /dev/ttyS0 .. /dev/ttyS98       (on-board serial ports)
//   101..199 -> /dev/ttyUSB0 .. /dev/ttyUSB98   (USB-serial adapters)
//   201..299 -> /dev/ttyACM0 .. /dev/ttyACM98   (USB modem-class adapters)
// and a user-editable file "ComPorts.cfg" in the program's directory overrides or adds any
// number, one "NUMBER=PATH" line each (e.g. "7=/dev/pts/3" or "3=/dev/serial/by-id/..."),
// so any device path, a pseudo-terminal included, can be reached without touching the
// "ComSettings.cfg" format.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace varnek {

class ComPortMap {
public:
    // Reads "NUMBER=PATH" lines; blank lines, lines starting with '#' and malformed lines are
    // skipped. A missing or unreadable file leaves only the built-in ranges.
    void Load(const QString& filePath);
    void SetEntry(int port, const QString& devicePath) { overrides_[port] = devicePath; }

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
    QMap<int, QString> overrides_;
};

}  // namespace varnek
