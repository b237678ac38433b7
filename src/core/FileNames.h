// Every file name the program reads or writes, in one place. Which directory each one lives in
// is decided by ConfigLocation (core/ConfigLocation.h): per-user files in ProjectDir, the
// administrator's files in the installation.
#pragma once

namespace varnek::files {

inline constexpr char kComSettings[] = "ComSettings.cfg";      // link settings
inline constexpr char kServerHistory[] = "IPComboBox.cfg";     // last ten server names
inline constexpr char kStartupFile[] = "StartupFile.cfg";      // row colours and texts at start
inline constexpr char kRecordFile[] = "RecordFile.dat";        // default record file
inline constexpr char kParameterFile[] = "Parameter.ini";      // default parameter file
inline constexpr char kTableAttributes[] = "TableAttributes.cfg";
// The administrator's files:
inline constexpr char kComPorts[] = "ComPorts.cfg";            // COM-port numbers -> devices
inline constexpr char kAccessPassword[] = "AccessPassword.cfg";// salted hash of the password

}  // namespace varnek::files
