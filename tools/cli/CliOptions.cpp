/*
 * Turns the command-line words of varnek-cli into an Options value or a single error message, and
 * parses the link part of one sensors-file line. Parse walks the arguments once. Each option fills
 * its field of Options through a small helper that throws Refused with a message meant for the
 * user. All other words are kept as positional. After the walk, the first positional word picks
 * the command from kCommands, and FILE and the history or fleet sub-words are consumed. Words left
 * over are refused, and cross-checks reject options that do not belong to the chosen command.
 * Refused is caught only in ParseArguments and ParseSensorLink, which hand back its message as
 * text.
 */
#include "tools/cli/CliOptions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnek::cli {

// The usage text for help, -h and --help. The ranges and pairings it states (baud rates, 16 to
// 10000 pixels, 0 to 86400 s interval, 1 or 0 qos, which options go with which command) are the
// ones Parse and its helpers enforce below, so a change on one side must be made on the other.
const char* const kHelpText = R"(Usage: varnek-cli [options] COMMAND [FILE]

The VARNEK colour sensor from the command line: the same exchanges and files as the
program's window (varnek), without a display.

Commands:
  id                      print the sensor's identification text
  get [--eeprom] FILE     read the parameter set and colour teach table from the sensor's
                          RAM (or EEPROM) and write them as a parameter file ("Parameter.ini"
                          format) that the window loads
  send [--eeprom] FILE    write the parameter set and teach table of a parameter file into
                          the sensor's RAM (or EEPROM); a file that cannot be read whole is
                          refused before anything is sent
  diff [--eeprom] FILE    read the sensor and print every setting and teach-table cell that
                          differs from the file, one line each ("row 3 CTO: sensor 30, file
                          32", rows 0 to 14 as on the teach-table panel); nothing when
                          they are equal
  live                    print data frames as record-file lines (title line first) on the
                          standard output until --count frames or Ctrl-C
  record FILE             append data frames to a record file with the window's bytes; a new
                          or empty file gets the title line first; until --count or Ctrl-C
  publish --broker mqtt://HOST[:PORT] [--topic PREFIX] [--qos 0|1] [--auth FILE]
          [--cafile CA.pem]
                          read data frames as live does and publish each as one JSON
                          message on PREFIX/<id>/live (<id>: the identification as id prints
                          it, every character other than letters, digits, '.', '_' and '-'
                          made '_'); PREFIX/<id>/status is "online" while frames come and
                          "offline" otherwise (also as the broker's last will), and
                          PREFIX/<id>/parameters holds the RAM parameter set as JSON, both
                          retained. A lost broker is tried again after 1 s, doubling to 30 s,
                          and the frames meanwhile are dropped and counted; a lost sensor
                          makes the status "offline" and is tried again the same way. Until
                          --count frames or Ctrl-C; then a table: sensor, frames, dropped
  history FILE [--from T] [--to T] stats
                          read a record file back and print, for each signal, the count,
                          minimum, maximum, mean and standard deviation of its lines between
                          --from and --to (default: all), one tab-separated row each after a
                          header row
  history FILE [--from T] [--to T] csv --out F.csv
                          write those lines as CSV (UTF-8, commas, CR LF, a header row, the
                          time as 2013-05-03T14:07:09)
  history FILE [--from T] [--to T] plot --out F.png|F.pdf [--signals r,g,b,...]
           [--width W --height H]
                          draw those lines as the history window does, into a PNG picture or
                          a PDF document of W x H pixels (default 1200 x 800); no display
                          needed
  fleet backup SENSORS DIR
                          read the RAM parameter set of every sensor that the file SENSORS
                          names, all at once (one link each), and write each as
                          DIR/<name>.ini with the bytes of get; a sensor that fails writes
                          nothing. Prints a table: sensor, result, seconds
  fleet diff SENSORS DIR  read every sensor at once and compare it with DIR/<name>.ini as
                          diff does; each difference line starts with the sensor's name,
                          then the table
  fleet publish SENSORS --broker mqtt://HOST[:PORT] [publish's options]
                          publish every sensor of SENSORS at once as publish does, each with
                          its NAME as <id>; a sensor that fails is named on the error output,
                          its status is "offline", it is tried again and the others go on
                          SENSORS holds one sensor a line: "NAME tcp HOST:PORT" or
                          "NAME com N|DEVICE [BAUD]" (BAUD as --baud, default 19200);
                          names of letters, digits, '-', '_' and '.', each once; blank
                          lines and lines starting with '#' are left out
  help                    show this text

  --eeprom                get, send, diff: the EEPROM instead of the RAM. As in the window,
                          reading the EEPROM first loads it into the sensor's RAM, and
                          sending to it ends with the EEPROM save.
  --count N               live, record, publish: stop after N frames
  --interval S            live, record, publish: seconds from one request to the next
                          (default 1; decimals allowed; 0 = as fast as the window's live
                          mode, with its 10 ms pause)
  --triggered             record: switch the sensor to send a frame on each trigger and
                          record every frame it sends, without time-out, until --count or
                          Ctrl-C; the stream is switched off at the end

Connection (what is not given is taken from "ComSettings.cfg" as the window reads it, and COM
port numbers are mapped by "ComPorts.cfg" as in the window; without a settings file: COM1 at
19200 baud):
  --tcp HOST:PORT         TCP/IP to HOST (name or address; [v6 address]:PORT) on PORT
  --com N|DEVICE          RS-232 on COM port number N or a device such as /dev/ttyUSB0
  --baud RATE             RS-232 baud rate: 9600, 19200, 38400, 57600 or 115200
  --program-dir DIR       read the configuration files as the varnek installed in DIR does
                          (default: as this installation's varnek does)

  --broker mqtt://HOST[:PORT]
                          publish: the MQTT broker (port 1883, with --cafile 8883)
  --topic PREFIX          publish: the topic levels before <id> (default varnek); no '+',
                          '#' or empty levels
  --qos 0|1               publish: the live frames' quality of service (default 0); status
                          and parameters always go with 1. At most 20 messages wait for the
                          broker at a time; a frame beyond them is dropped and counted
  --auth FILE             publish: the broker's user name on the first line of FILE, the
                          password on the second (never on the command line, never printed)
  --cafile CA.pem         publish: TLS to the broker, checked against this certificate
                          authority

  --from T, --to T        history: the first and last time taken, as 2013-05-03T14:07:09,
                          2013-05-03 14:07 or 2013-05-03 (the file's own local times; --to
                          with a date or minute alone takes all of that day or minute)
  --out F                 history csv, plot: the file to write
  --signals LIST          history plot: the signals drawn, of r, g, b, x, y, int, cno,
                          deltac, temp, comma-separated (default: all)
  --width W, --height H   history plot: the picture's size in pixels (16 to 10000)

Lines of a record file that cannot be read (cut, foreign or out-of-range lines) are skipped
and counted in one line on the error output; they do not change the exit status.

Trace:
  --trace                 with any command: every frame sent and received, answer time-outs
                          and dropped bytes on the error output, one line each:
                          time, direction (TX/RX), command name, the 18 words in hexadecimal

  -h, --help              show this text

Ctrl-C (or SIGTERM) ends live and record after the current frame; every line written until
then is complete.

Exit status: 0 success (also live and record ended by Ctrl-C); 1 diff found differences;
2 bad arguments (or a bad sensors file); 3 the sensor cannot be reached or did not answer
properly; 4 a file cannot be read, is damaged, or cannot be written; 5 publish: the broker
cannot be reached at the start, refused the connection or the user name and password. Every
failure prints one line on the error output. fleet backup and diff: 3 when any sensor's link
failed, else 4 when any sensor's file failed, else 1 when any sensor differs; one failing sensor
never stops the others. publish and fleet publish end with 0 on Ctrl-C (status "offline"
published first), whatever the sensors and the broker did meanwhile.

Examples:
  varnek-cli --tcp 192.168.0.20:5000 get backup.ini
  varnek-cli --com /dev/ttyUSB0 --baud 115200 send --eeprom backup.ini
  varnek-cli diff reference.ini
  varnek-cli record --interval 10 line4.dat
  varnek-cli --trace id 2> trace.txt
  varnek-cli fleet backup line4.sensors backups/
  varnek-cli --tcp 192.168.0.20:5000 publish --broker mqtt://broker.plant --auth mqtt.auth
  varnek-cli fleet publish line4.sensors --broker mqtt://broker.plant --interval 0.5
)";

namespace {

// One entry per command word; takesFile makes Parse require the next positional word as o.file,
// e.g. "get backup.ini" sets o.file to "backup.ini", while fleet takes its SENSORS word later in
// ParseFleet.
struct CommandName {
    const char* name;
    Command command;
    bool takesFile;
};
// Parse scans every entry without stopping at a match; the names are distinct, so at most one
// entry matches a word.
constexpr CommandName kCommands[] = {
    {"id", Command::Id, false},     {"get", Command::Get, true},
    {"send", Command::Send, true},  {"diff", Command::Diff, true},
    {"live", Command::Live, false}, {"record", Command::Record, true},
    {"publish", Command::Publish, false},
    {"history", Command::History, true}, {"fleet", Command::Fleet, false},
    {"help", Command::Help, false},
};

// Maps the word after history's FILE to its HistoryAction; ParseHistoryAction looks it up with an
// exact, case-sensitive comparison.
struct HistoryActionName {
    const char* name;
    HistoryAction action;
};
constexpr HistoryActionName kHistoryActions[] = {
    {"stats", HistoryAction::Stats},
    {"csv", HistoryAction::Csv},
    {"plot", HistoryAction::Plot},
};

// The only baud rates ParseBaud accepts; the refusal message there spells the same list out by
// hand, so both change together.
constexpr std::array<int, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};
// Upper bound for --count, 10^12 frames; the lower bound 1 is given at the call.
constexpr long long kMaxCount = 1'000'000'000'000LL;
// Upper bound for --interval in seconds, one day.
constexpr double kMaxInterval = 86400.0;

// The exception every parser in this file throws; message is the complete line shown to the user,
// so helpers build it with the option's own name (or the sensors-file word) in it.
class Refused {
public:
    explicit Refused(QString m) : message(std::move(m)) {}
    QString message;
};

// Puts the user's text in single quotes so empty or spaced input stays visible, e.g. an empty FILE
// shows as ''.
QString Quoted(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Trims, then reads a base-10 integer; text such as "", "1.5" or "12abc" fails the conversion and
// gets the "not a whole number" message. lo and hi are inclusive, e.g. --count 0 with lo 1 gives
// "--count must be 1 to 1000000000000: 0". what is the prefix of both messages.
long long WholeNumber(const QString& text, long long lo, long long hi, const QString& what) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) throw Refused(QStringLiteral("%1 is not a whole number: %2").arg(what, Quoted(text)));
    if (v < lo || v > hi)
        throw Refused(
            QStringLiteral("%1 must be %2 to %3: %4").arg(what).arg(lo).arg(hi).arg(text));
    return v;
}

// Splits HOST:PORT into o.tcpHost and o.tcpPort; what names the source in messages, "--tcp" on the
// command line or "tcp" from a sensors file.
void ParseTcp(const QString& text, Options& o, const QString& what = QStringLiteral("--tcp")) {
    QString host;
    QString port;
    // A v6 address holds colons itself, so it must be bracketed; without brackets the last colon
    // splits, e.g. "::1:80" gives host "::1" and port "80".
    if (text.startsWith(u'[')) {  // [v6 address]:port
        const qsizetype close = text.indexOf(u']');
        // Requires a ']' followed directly by ':', so "[::1]" alone or "[::1]x80" is refused
        // before any text is taken apart.
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != u':')
            throw Refused(QStringLiteral("%1 needs HOST:PORT, not %2").arg(what, Quoted(text)));
        // "[::1]:5000" gives host "::1" (between the brackets) and port "5000" (after "]:").
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(u':');
        if (colon < 0)
            throw Refused(QStringLiteral("%1 needs HOST:PORT, not %2").arg(what, Quoted(text)));
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    // A host of only spaces counts as missing; the 255-character limit is checked on the host
    // before trimming.
    if (host.trimmed().isEmpty())
        throw Refused(QStringLiteral("%1 needs a host before the port: %2").arg(what, Quoted(text)));
    if (host.size() > 255)
        throw Refused(QStringLiteral("%1 host name longer than 255 characters").arg(what));
    // Only the trimmed host is stored; the port must be 1 to 65535, so port 0 is refused with the
    // WholeNumber range message.
    o.tcpHost = host.trimmed();
    o.tcpPort = static_cast<int>(WholeNumber(port, 1, 65535, what + QStringLiteral(" port")));
}

// A word starting with '/' is kept unchanged as a device path. Anything else must be a whole
// number 1 to 65535 and is stored as its decimal text, so " 3" becomes "3" and "COM3" is refused.
// o.com therefore holds either a path or a number in text form.
void ParseCom(const QString& text, Options& o, const QString& what = QStringLiteral("--com")) {
    if (text.startsWith(u'/')) {
        o.com = text;
        return;
    }
    o.com = QString::number(WholeNumber(text, 1, 65535, what));
}

// The wide 1 to 10,000,000 range only separates non-numbers and absurd values from real ones. A
// number in range but not in kBaudRates, e.g. 4800, then gets the message listing the allowed
// rates.
void ParseBaud(const QString& text, Options& o, const QString& what = QStringLiteral("--baud")) {
    const long long v = WholeNumber(text, 1, 10'000'000, what);
    for (int rate : kBaudRates)
        if (rate == v) {
            o.baud = rate;
            return;
        }
    throw Refused(
        QStringLiteral("%1 must be 9600, 19200, 38400, 57600 or 115200: %2").arg(what, text));
}

// Accepts decimals such as "0.5"; infinities and NaN are refused as not a number, and 0 is
// allowed.
void ParseInterval(const QString& text, Options& o) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw Refused(
            QStringLiteral("--interval is not a number of seconds: %1").arg(Quoted(text)));
    if (v < 0 || v > kMaxInterval)
        throw Refused(QStringLiteral("--interval must be 0 to 86400 seconds: %1").arg(text));
    o.interval = v;
}

// The word after history's FILE and what it needs.
void ParseHistoryAction(QStringList& positional, Options& o) {
    // Runs after every option has been read, so --out, --signals, --width and --height are already
    // in o.history and can be checked against the action chosen here.
    if (positional.isEmpty())
        throw Refused(QStringLiteral("history needs stats, csv or plot after FILE"));
    const QString word = positional.takeFirst();
    const auto named = std::find_if(std::begin(kHistoryActions), std::end(kHistoryActions),
                                    [&](const HistoryActionName& a) { return word == QLatin1String(a.name); });
    if (named == std::end(kHistoryActions))
        throw Refused(QStringLiteral("unknown history action %1").arg(Quoted(word)));
    o.history.action = named->action;
    // csv and plot write a file and need --out; stats writes none and refuses --out.
    const bool writes = o.history.action != HistoryAction::Stats;
    if (writes && o.history.out.isEmpty())
        throw Refused(QStringLiteral("history %1 needs --out FILE").arg(word));
    if (!writes && !o.history.out.isEmpty())
        throw Refused(QStringLiteral("--out does not go with history %1").arg(word));
    const bool plot = o.history.action == HistoryAction::Plot;
    // Width and height are compared with a default-constructed HistoryOptions, so --width or
    // --height given with exactly the default value counts as not given.
    if (!plot && (!o.history.plotSignals.empty() || o.history.width != HistoryOptions().width ||
                  o.history.height != HistoryOptions().height))
        throw Refused(QStringLiteral("--signals, --width and --height go with history plot"));
    // Takes the text after the last dot, in lower case: "Trend.PNG" gives "png" and is accepted,
    // while a name with no dot yields the whole name and is refused for plot.
    const QString suffix = o.history.out.section(u'.', -1).toLower();
    if (plot && suffix != QLatin1String("png") && suffix != QLatin1String("pdf"))
        throw Refused(QStringLiteral("history plot writes a .png or .pdf file, not %1")
                          .arg(Quoted(o.history.out)));
}

// fleet backup|diff SENSORS DIR, fleet publish SENSORS.
void ParseFleet(QStringList& positional, Options& o) {
    if (positional.isEmpty())
        throw Refused(QStringLiteral("fleet needs backup, diff or publish, then SENSORS"));
    const QString word = positional.takeFirst();
    if (word == QLatin1String("backup"))
        o.fleet.action = FleetAction::Backup;
    else if (word == QLatin1String("diff"))
        o.fleet.action = FleetAction::Diff;
    else if (word == QLatin1String("publish"))
        o.fleet.action = FleetAction::Publish;
    else
        throw Refused(QStringLiteral("unknown fleet action %1 (backup, diff or publish)")
                          .arg(Quoted(word)));
    // fleet publish takes only SENSORS, stored in o.file like other commands' FILE; backup and
    // diff also take DIR into o.fleet.dir. Empty words, possible through quoting, are refused.
    if (o.fleet.action == FleetAction::Publish) {
        if (positional.isEmpty() || positional[0].isEmpty())
            throw Refused(QStringLiteral("fleet publish needs SENSORS"));
        o.file = positional.takeFirst();
        return;
    }
    if (positional.size() < 2 || positional[0].isEmpty() || positional[1].isEmpty())
        throw Refused(QStringLiteral("fleet %1 needs SENSORS and DIR").arg(word));
    o.file = positional.takeFirst();
    o.fleet.dir = positional.takeFirst();
}

// --broker mqtt://HOST[:PORT] ([v6 address] in brackets).
void ParseBroker(const QString& text, Options& o) {
    const QLatin1String scheme("mqtt://");
    if (!text.startsWith(scheme))
        throw Refused(QStringLiteral("--broker needs mqtt://HOST[:PORT], not %1").arg(Quoted(text)));
    QString rest = text.mid(scheme.size());
    // Not quoted back: what stands before '@' may be a password.
    if (rest.contains(u'@'))
        throw Refused(QStringLiteral(
            "--broker takes no user name or password: they go into --auth FILE"));
    if (rest.endsWith(u'/')) rest.chop(1);
    QString host = rest;
    QString port;
    // Bracketed v6 hosts may stand without a port: "[::1]" gives host "::1" and no port, while
    // "[::1]:1884" also gives port "1884".
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || (close + 1 < rest.size() && rest[close + 1] != u':'))
            throw Refused(QStringLiteral("--broker: a v6 address needs [ADDRESS]:PORT, not %1")
                              .arg(Quoted(text)));
        host = rest.mid(1, close - 1);
        if (close + 1 < rest.size()) port = rest.mid(close + 2);
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        host = rest.left(colon);
        port = rest.mid(colon + 1);
    }
    if (host.isEmpty() || host.contains(u'/'))
        throw Refused(QStringLiteral("--broker needs mqtt://HOST[:PORT], not %1").arg(Quoted(text)));
    o.publish.brokerHost = host;
    // The port is set only when one was written; otherwise o.publish.brokerPort keeps the value it
    // already had.
    if (!port.isNull())
        o.publish.brokerPort =
            static_cast<int>(WholeNumber(port, 1, 65535, QStringLiteral("--broker port")));
}

// --topic PREFIX: one or more topic levels, none empty, no wildcard.
void ParseTopic(const QString& text, Options& o) {
    // Splitting on '/' makes a leading, trailing or doubled '/' an empty level, so "/varnek",
    // "varnek/" and "a//b" are refused, as are the wildcards and NUL. The text is stored as given.
    const QStringList levels = text.split(u'/');
    for (const QString& level : levels)
        if (level.isEmpty() || level.contains(u'+') || level.contains(u'#') ||
            level.contains(QChar(0)))
            throw Refused(QStringLiteral("--topic needs levels without '+', '#' or empty ones "
                                         "between '/', not %1")
                              .arg(Quoted(text)));
    o.publish.topic = text;
}

// --signals r,g,b,...: each name once.
std::vector<RecordSignal> ParseSignals(const QString& text) {
    // Names are trimmed, so "r, g" is accepted. A repeated name is kept once at its first place:
    // "r,g,r" gives r, g. A second --signals option replaces the earlier list.
    std::vector<RecordSignal> out;
    for (const QString& name : text.split(u',')) {
        const QByteArray latin = name.trimmed().toLatin1();
        RecordSignal s{};
        if (!ParseRecordSignal(std::string_view(latin.constData(), latin.size()), s))
            throw Refused(QStringLiteral("--signals: unknown signal %1 (r, g, b, x, y, int, cno, "
                                         "deltac, temp)")
                              .arg(Quoted(name)));
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

// --from and --to: an ISO date, minute or second; `last` takes a date or minute to its last
// second.
RecordTime ParseTime(const QString& name, const QString& text, bool last) {
    // RecordTime is the result of ParseRecordTimeIso; for a date or minute alone it stands at the
    // start of that day or minute.
    const QByteArray latin = text.trimmed().toLatin1();
    RecordTime t = 0;
    if (!ParseRecordTimeIso(std::string_view(latin.constData(), latin.size()), t))
        throw Refused(QStringLiteral("%1 needs a time such as 2013-05-03T14:07:09, not %2")
                          .arg(name, Quoted(text)));
    // The text's length tells its form. "2013-05-03" has 10 characters, so the --to time gains
    // 86399 s to 23:59:59. "2013-05-03 14:07" has 16, so it gains 59 s to 14:07:59. A full
    // 19-character time is left as is.
    if (last && latin.size() == 10) t += 86399;
    if (last && latin.size() == 16) t += 59;
    return t;
}

// Options may come before, between or after the positional words. A repeated option overwrites the
// earlier value, e.g. two --tcp keep the last. Every error leaves by throwing Refused.
Options Parse(const QStringList& args) {
    Options o;
    std::optional<Command> command;
    bool takesFile = false;
    QStringList positional;
    bool intervalGiven = false;
    bool publishGiven = false;  // --topic, --qos, --auth, --cafile
    bool help = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Help is only remembered here, so the rest of the arguments are still parsed: "--help
        // --baud 1" is refused, not answered with help.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            help = true;
            continue;
        }
        // "--" ends option parsing; every later word is positional even if it starts with '-',
        // e.g. a file named "-x.ini".
        if (arg == QLatin1String("--")) {
            positional += args.mid(i + 1);
            break;
        }
        // A word not starting with "--" is positional unless it is a single-dash option such as
        // "-v", which is refused; "-" alone is kept as positional.
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
            if (arg.startsWith(u'-') && arg.size() > 1)
                throw Refused(QStringLiteral("unknown option %1").arg(Quoted(arg)));
            positional << arg;
            continue;
        }
        QString name = arg;
        std::optional<QString> inlineValue;
        // "--name=value" form: the value is everything after the first '=' and may be empty, e.g.
        // "--out=" then fails the empty-name check for --out.
        if (const qsizetype eq = arg.indexOf(u'='); eq >= 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        // Without an inline value the next argument is consumed as the value whatever it looks
        // like, so "--out --trace" takes "--trace" as the file name.
        const auto value = [&]() -> QString {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw Refused(QStringLiteral("%1 needs a value").arg(name));
            return args[++i];
        };
        // Flags take no value, so "--trace=1" is refused instead of being read as true.
        const auto flag = [&](bool& target) {
            if (inlineValue) throw Refused(QStringLiteral("%1 takes no value").arg(name));
            target = true;
        };
        if (name == QLatin1String("--tcp")) {
            ParseTcp(value(), o);
        } else if (name == QLatin1String("--com")) {
            ParseCom(value(), o);
        } else if (name == QLatin1String("--baud")) {
            ParseBaud(value(), o);
        } else if (name == QLatin1String("--program-dir")) {
            o.programDir = value();
            if (o.programDir.isEmpty())
                throw Refused(QStringLiteral("--program-dir needs a directory"));
        } else if (name == QLatin1String("--trace")) {
            flag(o.trace);
        } else if (name == QLatin1String("--eeprom")) {
            flag(o.eeprom);
        } else if (name == QLatin1String("--triggered")) {
            flag(o.triggered);
        } else if (name == QLatin1String("--count")) {
            o.count = WholeNumber(value(), 1, kMaxCount, QStringLiteral("--count"));
        } else if (name == QLatin1String("--from")) {
            o.history.from = ParseTime(name, value(), false);
        } else if (name == QLatin1String("--to")) {
            o.history.to = ParseTime(name, value(), true);
        } else if (name == QLatin1String("--signals")) {
            o.history.plotSignals = ParseSignals(value());
        } else if (name == QLatin1String("--width")) {
            o.history.width = int(WholeNumber(value(), 16, 10000, QStringLiteral("--width")));
        } else if (name == QLatin1String("--height")) {
            o.history.height = int(WholeNumber(value(), 16, 10000, QStringLiteral("--height")));
        } else if (name == QLatin1String("--out")) {
            o.history.out = value();
            if (o.history.out.isEmpty()) throw Refused(QStringLiteral("--out needs a file name"));
        } else if (name == QLatin1String("--broker")) {
            ParseBroker(value(), o);
        } else if (name == QLatin1String("--topic")) {
            ParseTopic(value(), o);
            publishGiven = true;
        } else if (name == QLatin1String("--qos")) {
            o.publish.qos = static_cast<int>(WholeNumber(value(), 0, 1, QStringLiteral("--qos")));
            publishGiven = true;
        } else if (name == QLatin1String("--auth")) {
            o.publish.authFile = value();
            if (o.publish.authFile.isEmpty()) throw Refused(QStringLiteral("--auth needs a file"));
            publishGiven = true;
        } else if (name == QLatin1String("--cafile")) {
            o.publish.caFile = value();
            if (o.publish.caFile.isEmpty())
                throw Refused(QStringLiteral("--cafile needs a file"));
            publishGiven = true;
        } else if (name == QLatin1String("--interval")) {
            ParseInterval(value(), o);
            intervalGiven = true;
        } else {
            throw Refused(QStringLiteral("unknown option %1").arg(Quoted(name)));
        }
    }
    // Help returns before any command or pairing check, so no command word is needed with -h.
    if (help) {
        o.command = Command::Help;
        return o;
    }
    // The first positional word is the command, so the argument list must not include the program
    // name.
    if (positional.isEmpty()) throw Refused(QStringLiteral("no command given"));
    const QString word = positional.takeFirst();
    for (const CommandName& c : kCommands)
        if (word == QLatin1String(c.name)) {
            command = c.command;
            takesFile = c.takesFile;
        }
    if (!command) throw Refused(QStringLiteral("unknown command %1").arg(Quoted(word)));
    o.command = *command;
    if (takesFile) {
        if (positional.isEmpty()) throw Refused(QStringLiteral("%1 needs a FILE").arg(word));
        o.file = positional.takeFirst();
        if (o.file.isEmpty())
            throw Refused(QStringLiteral("%1 needs a FILE, not an empty name").arg(word));
    }
    // history and fleet consume their extra words before leftovers are checked, so "get a.ini
    // b.ini" is refused for 'b.ini'.
    if (o.command == Command::History) ParseHistoryAction(positional, o);
    if (o.command == Command::Fleet) ParseFleet(positional, o);
    if (!positional.isEmpty())
        throw Refused(QStringLiteral("unexpected argument %1").arg(Quoted(positional.first())));

    // Groups of commands that the pairing checks below test options against.
    const bool parameters =
        o.command == Command::Get || o.command == Command::Send || o.command == Command::Diff;
    const bool publishes = o.command == Command::Publish ||
                           (o.command == Command::Fleet && o.fleet.action == FleetAction::Publish);
    // frames lists only live, record and publish, so --count is refused with fleet publish, while
    // --interval is allowed there through publishes.
    const bool frames =
        o.command == Command::Live || o.command == Command::Record || o.command == Command::Publish;
    if (o.eeprom && !parameters)
        throw Refused(QStringLiteral("--eeprom belongs to get, send and diff"));
    if (o.triggered && o.command != Command::Record)
        throw Refused(QStringLiteral("--triggered belongs to record"));
    if (o.count && !frames)
        throw Refused(QStringLiteral("--count belongs to live, record and publish"));
    if (intervalGiven && !frames && !publishes)
        throw Refused(QStringLiteral("--interval belongs to live, record and publish"));
    // A broker given to any other command is refused here; publishing commands then require one.
    if ((publishGiven || !o.publish.brokerHost.isEmpty()) && !publishes)
        throw Refused(QStringLiteral(
            "--broker, --topic, --qos, --auth and --cafile belong to publish and fleet publish"));
    if (publishes && o.publish.brokerHost.isEmpty())
        throw Refused(QStringLiteral("publish needs --broker mqtt://HOST[:PORT]"));
    if (intervalGiven && o.triggered)
        throw Refused(QStringLiteral(
            "--interval does not go with --triggered: the sensor's trigger sets the pace"));
    const HistoryOptions& h = o.history;
    // from and to are optional and count as given when set; --from after --to is compared only for
    // history.
    if ((h.from || h.to || !h.out.isEmpty()) && o.command != Command::History)
        throw Refused(QStringLiteral("--from, --to and --out belong to history"));
    if (o.command == Command::History && h.from && h.to && *h.from > *h.to)
        throw Refused(QStringLiteral("--from is after --to"));
    // Fleet links come from the sensors file, so any command-line link option is refused there.
    if (o.command == Command::Fleet && (o.tcpHost || o.com || o.baud))
        throw Refused(QStringLiteral(
            "--tcp, --com and --baud do not go with fleet: the sensors file names the links"));
    // --com goes with --baud, but --baud with --tcp is refused.
    if (o.tcpHost && o.com) throw Refused(QStringLiteral("--tcp and --com exclude each other"));
    if (o.tcpHost && o.baud) throw Refused(QStringLiteral("--baud is for RS-232, not for --tcp"));
    return o;
}

}  // namespace

// Parses the words of a sensors-file line after its NAME, e.g. {"tcp", "host:5000"} or {"com",
// "3", "9600"}, into the link fields of o. It returns an empty string on success, otherwise the
// refusal message, whose option names are the file's words "tcp", "com" and "baud". A refusal can
// come after some fields were already set, e.g. a com number before a bad baud, so o is not meant
// to be used after an error. An empty word list reads kind as empty and is refused.
QString ParseSensorLink(const QStringList& words, Options& o) {
    try {
        const QString kind = words.value(0);
        if (kind == QLatin1String("tcp") && words.size() == 2) {
            ParseTcp(words[1], o, QStringLiteral("tcp"));
        } else if (kind == QLatin1String("com") && (words.size() == 2 || words.size() == 3)) {
            ParseCom(words[1], o, QStringLiteral("com"));
            if (words.size() == 3) ParseBaud(words[2], o, QStringLiteral("baud"));
        } else {
            throw Refused(QStringLiteral("the link must be \"tcp HOST:PORT\" or \"com N|DEVICE "
                                         "[BAUD]\", not %1")
                              .arg(Quoted(words.join(u' '))));
        }
    } catch (const Refused& refused) {
        return refused.message;
    }
    return {};
}

// Returns the parsed Options, or, when any argument is refused, default options with error holding
// the one message; the exception never reaches the caller.
ParseResult ParseArguments(const QStringList& arguments) {
    ParseResult r;
    try {
        r.options = Parse(arguments);
    } catch (const Refused& refused) {
        r.error = refused.message;
    }
    return r;
}

}  // namespace varnek::cli
