#include "tools/cli/LinkTarget.h"

namespace varnek::cli {
namespace {

Word BaudIndexOf(int rate) {
    for (Word i = 0; i < 5; ++i)
        if (Transport::BaudRate(i) == rate) return i;
    return 1;
}

}  // namespace

void ApplyLinkOptions(const Options& o, LinkSettings& s, ComPortMap& portMap) {
    if (o.tcpHost) {
        s.InterfaceType = kInterfaceTcp;
        s.ServerName = *o.tcpHost;
        s.PortNumber = o.tcpPort;
    }
    if (o.com) {
        s.InterfaceType = kInterfaceRs232;
        if (o.com->startsWith(u'/')) {
            // A device path: the number that reaches it, else one of its own.
            s.ComPort = static_cast<Word>(portMap.PortNumber(*o.com));
            if (s.ComPort == 0) portMap.SetEntry(0, *o.com);
        } else {
            s.ComPort = static_cast<Word>(o.com->toInt());
        }
    }
    if (o.baud) s.BaudIndex = BaudIndexOf(*o.baud);
}

QString LinkTargetText(const LinkSettings& s, const ComPortMap& portMap) {
    if (s.InterfaceType == kInterfaceTcp)
        return QStringLiteral("%1:%2").arg(s.ServerName).arg(s.PortNumber);
    const QString device = portMap.DevicePath(s.ComPort);
    return s.ComPort == 0 ? device
                          : QStringLiteral("COM%1 (%2)")
                                .arg(s.ComPort)
                                .arg(device.isEmpty() ? QStringLiteral("no device") : device);
}

}  // namespace varnek::cli
