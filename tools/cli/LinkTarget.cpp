/*
 * Builds the link settings a command uses and the name that messages give to that link.
 * ReadCommandLineLink applies its sources in layers: first the saved ComSettings values, then the
 * COM-port map, then the command-line options through ApplyLinkOptions, so each later layer
 * overrides the earlier one. ApplyLinkOptions may add an entry to the port map. LinkTargetText
 * formats the final settings with that map.
 */
#include "tools/cli/LinkTarget.h"

#include "core/ConfigFiles.h"
#include "core/FileNames.h"
#include "core/TextFiles.h"
#include "tools/cli/CliPaths.h"

namespace varnek::cli {
namespace {

Word BaudIndexOf(int rate) {
    // Searches the baud indexes 0 to 4. A rate that none of them gives falls back to index 1.
    for (Word i = 0; i < 5; ++i)
        if (Transport::BaudRate(i) == rate) return i;
    return 1;
}

}  // namespace

void ApplyLinkOptions(const Options& o, LinkSettings& s, ComPortMap& portMap) {
    // When both --tcp and --com are given, the COM block runs second, so RS-232 wins.
    if (o.tcpHost) {
        s.InterfaceType = kInterfaceTcp;
        s.ServerName = *o.tcpHost;
        s.PortNumber = o.tcpPort;
    }
    if (o.com) {
        s.InterfaceType = kInterfaceRs232;
        // An argument starting with '/' is taken as a device path. Anything else is parsed as a
        // number, and toInt yields 0 for text that is not a number.
        if (o.com->startsWith(u'/')) {
            // A device path: the number that reaches it, else one of its own.
            s.ComPort = static_cast<Word>(portMap.PortNumber(*o.com));
            // PortNumber returns 0 when no number maps to the path; the path is then bound to
            // entry 0 so that number 0 reaches it.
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
    // Number 0 is shown as the device path alone. Other numbers are shown as "COMn (path)", or "no
    // device" when the map has none.
    return s.ComPort == 0 ? device
                          : QStringLiteral("COM%1 (%2)")
                                .arg(s.ComPort)
                                .arg(device.isEmpty() ? QStringLiteral("no device") : device);
}

CommandLineLink ReadCommandLineLink(const Options& o, const ConfigLocation& location) {
    CommandLineLink link;
    LinkSettings& s = link.settings;
    const QString path = location.UserFile(files::kComSettings);
    const auto v = ReadComSettings(path, ComSettingsValues{});
    // Without a readable settings file, `s` keeps the defaults of LinkSettings.
    if (v) {
        s.InterfaceType = v->InterfaceType;
        s.ComPort = v->ComPort;
        s.BaudIndex = v->BaudIndex;
        s.ServerName = v->ServerName;
        // Only the leading integer of the port text is used.
        s.PortNumber = static_cast<int>(LeadingInteger(v->PortText.toLatin1()));
    }
    link.portMap.Load(location.Shared(files::kComPorts).path);
    ApplyLinkOptions(o, s, link.portMap);
    // `source` is set only when the command line names no link, since only then did the file
    // decide where to connect.
    if (!o.tcpHost && !o.com)
        link.source = v ? QStringLiteral(" (link settings from %1)").arg(Shown(path))
                        : QStringLiteral(" (no %1: give --tcp or --com)").arg(Shown(path));
    return link;
}

}  // namespace varnek::cli
