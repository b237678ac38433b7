// The link that the command line (--tcp, --com, --baud) or a line of the fleet's sensors file
// names: the link settings it gives, and the line as varnek-cli's messages name it
// ("COM3 (/dev/ttyS2)", "/dev/pts/4", "192.168.0.20:5000").
#pragma once

#include <QString>

#include "core/ComPortMap.h"
#include "core/ConfigLocation.h"
#include "core/Transport.h"
#include "tools/cli/CliOptions.h"

namespace varnek::cli {

// Puts what `o` says of the link into `s`; what it does not say stays. A device path is reached
// by the number that maps to it in `portMap`, else by number 0, which it then maps.
void ApplyLinkOptions(const Options& o, LinkSettings& s, ComPortMap& portMap);

// The line as messages name it.
QString LinkTargetText(const LinkSettings& s, const ComPortMap& portMap);

// The link of a command that reaches one sensor: as the window, the values of the
// "ComSettings.cfg" that `location` reads, else RS-232 on COM1 at 19200 baud; the COM-port map
// of "ComPorts.cfg"; then what the command line says. `source` tells where the settings came
// from, for the end of a failure's line.
struct CommandLineLink {
    LinkSettings settings;
    ComPortMap portMap;
    QString source;  // "", " (link settings from PATH)" or " (no PATH: give --tcp or --com)"
};
CommandLineLink ReadCommandLineLink(const Options& o, const ConfigLocation& location);

}  // namespace varnek::cli
