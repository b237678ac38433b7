// varnek-cli's command line: the subcommand, its file and options, and how to reach the sensor.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/RecordHistory.h"

namespace varnek::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDifferent = 1;  // diff: the sensor and the file differ
inline constexpr int kExitUsage = 2;      // bad arguments
inline constexpr int kExitLink = 3;       // the sensor cannot be reached or its answer failed
inline constexpr int kExitFile = 4;       // a file cannot be read (or is damaged) or written
inline constexpr int kExitBroker = 5;     // publish: the MQTT broker refused or cannot be reached

enum class Command { Help, Id, Get, Send, Diff, Live, Record, Publish, History, Fleet };

// What `history FILE [--from T] [--to T] ACTION` does with the record file's lines.
enum class HistoryAction { Stats, Csv, Plot };

// The history command's options: the action word after FILE and the options that belong to it.
// A new action adds its word to kHistoryActions (CliOptions.cpp), its options here, and its
// case to RunHistory (HistoryCommand.cpp).
struct HistoryOptions {
    HistoryAction action = HistoryAction::Stats;
    std::optional<RecordTime> from;  // first time taken
    std::optional<RecordTime> to;    // last time taken (a date alone: to its last second)
    QString out;                     // csv, plot: the file written
    std::vector<RecordSignal> plotSignals;  // plot: the signals drawn (empty: all)
    int width = 1200;                // plot: the picture's size in pixels
    int height = 800;
};

// What `fleet ACTION SENSORS [DIR]` does with every sensor of the sensors file.
enum class FleetAction { Backup, Diff, Publish };

struct FleetOptions {
    FleetAction action = FleetAction::Backup;
    QString dir;  // backup, diff: where the sensors' parameter files are: DIR/<name>.ini
};

// publish and fleet publish: where the frames go.
struct PublishOptions {
    QString brokerHost;             // --broker mqtt://HOST[:PORT]
    int brokerPort = 0;             // 0: 1883, with --cafile 8883
    QString topic = QStringLiteral("varnek");  // the first topic level(s)
    int qos = 0;                    // of the live frames
    QString authFile;               // user name and password, one a line
    QString caFile;                 // TLS with this certificate authority
};

struct Options {
    Command command = Command::Help;
    QString file;                    // get, send, diff, record, history
    bool eeprom = false;             // get, send, diff: the sensor's EEPROM instead of its RAM
    bool triggered = false;          // record: the frames the sensor sends on its trigger
    std::optional<long long> count;  // live, record, publish: stop after this many frames
    double interval = 1.0;  // live, record, publish: seconds from one request to the next
    HistoryOptions history;          // history
    FleetOptions fleet;              // fleet (the sensors file is `file`)
    PublishOptions publish;          // publish, fleet publish

    // How to reach the sensor; what is not given comes from "ComSettings.cfg".
    std::optional<QString> tcpHost;
    int tcpPort = 0;
    std::optional<QString> com;  // a COM-port number ("3") or a device path
    std::optional<int> baud;     // bits per second, one of the five rates
    QString programDir;          // read the configuration as the varnek installed here does
    bool trace = false;          // every frame on the error output
};

// The parsed command line, or why it was refused (one line, without the program's name).
struct ParseResult {
    std::optional<Options> options;
    QString error;
};

// `arguments` without the program's name. Options may stand before or after the command, as
// "--name value" or "--name=value".
ParseResult ParseArguments(const QStringList& arguments);

// The link of one sensor as a line of the fleet's sensors file gives it after the name:
// "tcp HOST:PORT" or "com N|DEVICE [BAUD]", checked as --tcp, --com and --baud are. Sets the
// link fields of `o` (tcpHost and tcpPort, or com and baud); returns why the words were
// refused, empty when they were not.
QString ParseSensorLink(const QStringList& words, Options& o);

// The text of --help.
extern const char* const kHelpText;

}  // namespace varnek::cli
