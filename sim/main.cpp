// varnek-sim: the simulated VARNEK colour sensor as a program. Serves the sensor protocol on a
// TCP port and/or a pseudo-terminal until SIGINT or SIGTERM.
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "sim/PtySensorPort.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"

using namespace varnek::sim;

namespace {

// Exit status 2 is for a bad command line. Status 1 is for an endpoint or link that cannot be set
// up at run time.
constexpr int kUsageError = 2;
constexpr int kRunError = 1;

// The demo's defaults: displays that move, a colour that now and then leaves its tolerance.
constexpr int kDefaultNoise = 5;
// kHelp states these defaults literally (70,30 and 5000), so a change here must be made there too.
constexpr int kDefaultDrift = 70;
constexpr double kDefaultDriftPeriodS = 30.0;
constexpr int kDefaultGarbagePeriodMs = 5000;
// Requests kept for the log; older ones are forgotten, so long runs use constant memory.
constexpr int kKeptRequests = 1000;

// Printed verbatim on --help. The QCommandLineOption descriptions are left empty because this text
// replaces Qt's generated help.
const char* const kHelp = R"(Usage: varnek-sim [options]

A simulated VARNEK colour sensor. It answers the sensor's 36-byte frame protocol on a TCP
port and/or a pseudo-terminal (a serial device the operator program can open), with a
configurable object colour, noise, slow drift and scripted faults. It prints one line per
endpoint at start and runs until interrupted (Ctrl-C, SIGTERM).

Endpoints (at least one; both may be given):
  --tcp PORT              listen on PORT (0 = any free port; the chosen port is printed)
  --bind ADDRESS          address to listen on (default 127.0.0.1)
  --pty                   create a pseudo-terminal and print its path
  --link PATH             also make a symbolic link PATH to the pseudo-terminal (needs
                          --pty; an existing link there is replaced; removed at exit)

Sensor:
  --colour R,G,B          object colour as calibrated red, green, blue, each 0..4095
                          (default 2000,1500,800, which the factory teach table knows as
                          colour 1); the raw values follow from the calibration factors
  --raw R,G,B             object as raw readings instead, each 0..4095: the calibrated
                          values follow the calibration factors, as on a real sensor
  --white                 object is a white target (raw 1020,980,1000) that the white-light
                          correction accepts with set value 1000
  --noise N               noise amplitude per channel, 0..4095 (default 5)
  --drift A[,SECONDS]     slow drift of the object: amplitude A per channel, 0..4095, one
                          cycle in SECONDS (default 70,30); the three channels are a third
                          of a cycle apart, so the hue wanders and the colour now and then
                          leaves its tolerance
  --steady                no noise and no drift: every frame carries the same values
                          (same as --noise 0 --drift 0)
  --seed N                seed of the noise and garbage generators (default 1)
  --id TEXT               identification text, at most 36 bytes
                          (default "VARNEK-SIM CS-1 V1.0 SN 000001")
  --baud INDEX            initial baud index 0..4 = 9600, 19200, 38400, 57600, 115200
                          (default 1)
  --trigger-period MS     interval of the trigger events while triggered streaming is on
                          (default 500)
  --stream                start with triggered streaming on, as a sensor left streaming by
                          an earlier recording: data frames come unasked, mixed with answers
  --stream-stuck          a CmdTrigRec 0 frame does not stop the stream (a sensor that
                          misses the off frame); with --stream it streams all the time
  --paced                 on the pseudo-terminal, send at the real byte rate of the baud
                          rate (10 bits per byte) instead of instantly
  --no-baud-check         on the pseudo-terminal, answer whatever baud rate the program set
                          (by default requests at another rate than the sensor's are not
                          understood and get no answer)

Faults:
  --fault KIND[:PARAM][@CMD[#N]]
                          script a fault; repeatable. Without @CMD it hits the next answered
                          request once (several are used in the order given); with @CMD it
                          hits every answer to command CMD (a number, or a name such as
                          getdata or CmdGetData); with @CMD#N only the N-th answer to CMD
                          (counted from the start). KIND is one of
                            noanswer          the answer is lost
                            short[:BYTES]     only the first BYTES bytes (default 35)
                            long[:BYTES]      padded with zero bytes to BYTES (default 40)
                            wrongheader       answer starts 0x00 0x55
                            wrongecho         echoed command word one higher
                            delay[:MS]        answer MS milliseconds late (default 3500)
                            disconnect        no answer; a TCP client is disconnected
                            alterword:W[,XOR] word W (0..17) of the answer XORed with XOR
                                              (1..65535, default 1)
                          Examples: noanswer@5  short:35  delay:4000@7  noanswer@getdata#37
                                    alterword:2@sendoffset
  --garbage BYTES[,MS]    send a burst of BYTES random bytes (1..65535) unasked every MS
                          milliseconds (default 5000); over TCP while a client is connected

Output:
  --quiet                 print only the endpoint lines, not every request
  -h, --help              show this text
)";

// One parsed --fault. In main, command and nth decide which model call receives it: pushFault when
// there is no command, scheduleFault when nth is above 0, and setFaultForCommand otherwise.
struct ScriptedFault {
    Fault fault;
    std::optional<Word> command;  // none: the next answer
    int nth = 0;                  // with a command: only its nth answer (0 = every answer)
};

// Parsed command line. Field initialisers give the defaults kHelp documents. parseOptions rejects
// giving more than one of colour, raw and white, so main applies at most one of colour and raw.
struct Options {
    std::optional<quint16> tcpPort;
    QHostAddress bind{QHostAddress::LocalHost};
    bool pty = false;
    QString link;
    std::optional<Rgb> colour;
    std::optional<Rgb> raw;
    int noise = kDefaultNoise;
    int drift = kDefaultDrift;
    double driftPeriodS = kDefaultDriftPeriodS;
    bool stream = false;
    bool streamStuck = false;
    int garbageBytes = 0;
    int garbagePeriodMs = kDefaultGarbagePeriodMs;
    quint32 seed = 1;
    std::optional<QByteArray> id;
    int baudIndex = kDefaultBaudIndex;
    int triggerPeriodMs = SensorEndpoint::kDefaultTriggerPeriodMs;
    bool paced = false;
    bool checkBaud = true;
    QList<ScriptedFault> faults;
    bool quiet = false;
};

struct CommandName {
    const char* name;
    Command command;
};
// Names are stored without the "Cmd" prefix: parseCommand strips that prefix before matching, and
// commandName adds it back.
constexpr CommandName kCommandNames[] = {
    {"SendHeader", Command::CmdSendHeader}, {"SendRow", Command::CmdSendRow},
    {"GetHeader", Command::CmdGetHeader},   {"GetRow", Command::CmdGetRow},
    {"GetData", Command::CmdGetData},       {"SaveEeprom", Command::CmdSaveEeprom},
    {"GetId", Command::CmdGetId},           {"LoadEeprom", Command::CmdLoadEeprom},
    {"SendCF", Command::CmdSendCF},         {"SendOffset", Command::CmdSendOffset},
    {"GetCF", Command::CmdGetCF},           {"GetOffset", Command::CmdGetOffset},
    {"TrigRec", Command::CmdTrigRec},       {"TableStart", Command::CmdTableStart},
    {"TableWrite", Command::CmdTableWrite}, {"SetBaudrate", Command::CmdSetBaudrate},
};

// Example: code 5 gives "CmdGetData". A code not in the table, such as 99, gives "command 99".
QString commandName(Word code) {
    for (const auto& c : kCommandNames)
        if (varnek::sim::code(c.command) == code)
            return QStringLiteral("Cmd") + QLatin1String(c.name);
    return QStringLiteral("command %1").arg(code);
}

// Thrown by every parser in this file and caught only in main, which prints the message and exits
// with kUsageError.
class UsageError {
public:
    explicit UsageError(QString m) : message(std::move(m)) {}
    QString message;
};

// The text is trimmed before conversion and both bounds are inclusive. Example: " 12 " with
// 0..4095 gives 12, while "4096" throws an out-of-range message naming `what`.
long long parseNumber(const QString& text, long long lo, long long hi, const QString& what) {
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) throw UsageError(QStringLiteral("%1 is not a number: '%2'").arg(what, text));
    if (v < lo || v > hi)
        throw UsageError(
            QStringLiteral("%1 out of range %2..%3: %4").arg(what).arg(lo).arg(hi).arg(v));
    return v;
}

// A plain number is tried first, so "5" gives 5 without looking at names, and "70000" throws.
// Anything else is matched as a name.
Word parseCommand(const QString& text) {
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (ok) {
        if (v > 0xFFFF)
            throw UsageError(QStringLiteral("fault command out of range 0..65535: %1").arg(v));
        return static_cast<Word>(v);
    }
    QString name = text;
    // The prefix is stripped case-insensitively, so "CmdGetData", "cmdgetdata" and "getdata" all
    // match the table entry "GetData".
    if (name.startsWith(QLatin1String("cmd"), Qt::CaseInsensitive)) name = name.mid(3);
    for (const auto& c : kCommandNames)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return code(c.command);
    throw UsageError(QStringLiteral("unknown fault command '%1'").arg(text));
}

// Splits on '@' before ':' so that the parameter comes only from the part before the target.
// Example "delay:4000@7": target "7" gives command 7, the rest "delay:4000" gives parameter "4000"
// and kind "delay", and the result is Delay with param 4000. Example "noanswer@getdata#37": nth
// 37, command 5.
ScriptedFault parseFault(const QString& text) {
    QString rest = text;
    ScriptedFault out;
    if (const auto at = rest.indexOf(u'@'); at >= 0) {
        QString target = rest.mid(at + 1);
        // nth must be at least 1, so nth stays 0 only when there is no '#'. In main, 0 means every
        // answer to the command.
        if (const auto hash = target.indexOf(u'#'); hash >= 0) {
            out.nth = static_cast<int>(
                parseNumber(target.mid(hash + 1), 1, 1'000'000'000, QStringLiteral("fault count")));
            target = target.left(hash);
        }
        out.command = parseCommand(target);
        rest = rest.left(at);
    }
    QString param;
    if (const auto colon = rest.indexOf(u':'); colon >= 0) {
        param = rest.mid(colon + 1);
        rest = rest.left(colon);
    }
    struct KindName {
        const char* name;
        FaultKind kind;
        bool takesParam;
    };
    static constexpr KindName kinds[] = {
        {"noanswer", FaultKind::NoAnswer, false},
        {"short", FaultKind::ShortAnswer, true},
        {"long", FaultKind::LongAnswer, true},
        {"wrongheader", FaultKind::WrongHeader, false},
        {"wrongecho", FaultKind::WrongEcho, false},
        {"delay", FaultKind::Delay, true},
        {"disconnect", FaultKind::Disconnect, false},
        {"alterword", FaultKind::AlterWord, true},
    };
    // Kind names match case-insensitively. A kind missing from this table falls through to the
    // throw below.
    for (const auto& k : kinds) {
        if (rest.compare(QLatin1String(k.name), Qt::CaseInsensitive) != 0) continue;
        Fault& f = out.fault;
        f.kind = k.kind;
        // AlterWord has its own parameter syntax "W[,XOR]" and requires it. Example "alterword:2":
        // word 2, and mask is left at the Fault default because no XOR was given.
        if (k.kind == FaultKind::AlterWord) {
            if (param.isEmpty())
                throw UsageError(QStringLiteral("fault 'alterword' needs a word: alterword:W"));
            const QStringList parts = param.split(u',');
            if (parts.size() > 2)
                throw UsageError(QStringLiteral("alterword takes W[,XOR]: '%1'").arg(param));
            // The word index is limited to 0..17, the words of one frame.
            f.param = static_cast<int>(
                parseNumber(parts[0], 0, kWordsPerFrame - 1, QStringLiteral("alterword word")));
            if (parts.size() == 2)
                f.mask = static_cast<Word>(
                    parseNumber(parts[1], 1, 0xFFFF, QStringLiteral("alterword XOR")));
        } else if (!param.isEmpty()) {
            // Kinds without a parameter reject one. For kinds that take one, an omitted parameter
            // leaves f.param at the Fault default.
            if (!k.takesParam)
                throw UsageError(QStringLiteral("fault '%1' takes no parameter").arg(rest));
            f.param = static_cast<int>(
                parseNumber(param, 1, 3'600'000, QStringLiteral("fault parameter")));
        }
        return out;
    }
    throw UsageError(QStringLiteral("unknown fault kind '%1'").arg(rest));
}

// Requires exactly three comma-separated values, each 0..4095. Example "2000,1500,800" fills
// channels 0, 1 and 2 in that order.
Rgb parseColour(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 3) throw UsageError(QStringLiteral("colour must be R,G,B: '%1'").arg(text));
    Rgb c{};
    for (int i = 0; i < 3; ++i)
        c[static_cast<std::size_t>(i)] =
            static_cast<Word>(parseNumber(parts[i], 0, 4095, QStringLiteral("colour value")));
    return c;
}

// "A[,B]": the first number, and the second or `fallback`.
std::pair<long long, long long> parsePair(const QString& text, long long lo1, long long hi1,
                                          long long lo2, long long hi2, long long fallback,
                                          const QString& what) {
    // More than two parts throws. Example: "70" gives (70, fallback), and "40,10" gives (40, 10).
    // The second number has its own range.
    const QStringList parts = text.split(u',');
    if (parts.size() > 2)
        throw UsageError(QStringLiteral("%1 takes at most two numbers: '%2'").arg(what, text));
    const long long first = parseNumber(parts[0], lo1, hi1, what);
    const long long second = parts.size() == 2 ? parseNumber(parts[1], lo2, hi2, what) : fallback;
    return {first, second};
}

// Returns nullopt when --help was asked for.
std::optional<Options> parseOptions(const QStringList& args) {
    QCommandLineParser p;
    // With this mode, a single dash with a word reads as a long option, so "-tcp 5000" means the
    // same as "--tcp 5000".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "");
    const QCommandLineOption tcp("tcp", "", "PORT");
    const QCommandLineOption bind("bind", "", "ADDRESS");
    const QCommandLineOption pty("pty", "");
    const QCommandLineOption link("link", "", "PATH");
    const QCommandLineOption colour(QStringList{"colour", "color"}, "", "R,G,B");
    const QCommandLineOption raw("raw", "", "R,G,B");
    const QCommandLineOption white("white", "");
    const QCommandLineOption noise("noise", "", "N");
    const QCommandLineOption drift("drift", "", "A");
    const QCommandLineOption steady("steady", "");
    const QCommandLineOption stream("stream", "");
    const QCommandLineOption streamStuck("stream-stuck", "");
    const QCommandLineOption garbage("garbage", "", "BYTES");
    const QCommandLineOption seed("seed", "", "N");
    const QCommandLineOption id("id", "", "TEXT");
    const QCommandLineOption baud("baud", "", "INDEX");
    const QCommandLineOption period("trigger-period", "", "MS");
    const QCommandLineOption paced("paced", "");
    const QCommandLineOption noBaudCheck("no-baud-check", "");
    const QCommandLineOption fault("fault", "", "KIND");
    const QCommandLineOption quiet("quiet", "");
    p.addOptions({help,        tcp,   bind,        pty,   link,    colour, raw,    white,
                  noise,       drift, steady,      seed,  id,      baud,   period, stream,
                  streamStuck, paced, noBaudCheck, fault, garbage, quiet});
    // Qt's own parse failures, such as an unknown option or a missing value, are turned into
    // UsageError with Qt's message text.
    if (!p.parse(args)) throw UsageError(p.errorText());
    // Help is checked before any value is validated, so "--help --tcp abc" still prints the help
    // and exits 0.
    if (p.isSet(help)) return std::nullopt;
    if (!p.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));

    Options o;
    if (p.isSet(tcp))
        o.tcpPort = static_cast<quint16>(parseNumber(p.value(tcp), 0, 65535, "TCP port"));
    if (p.isSet(bind)) {
        // setAddress takes only a literal IPv4 or IPv6 address. A host name is not resolved and is
        // rejected here.
        if (!o.bind.setAddress(p.value(bind)))
            throw UsageError(QStringLiteral("not an IP address: '%1'").arg(p.value(bind)));
    }
    o.pty = p.isSet(pty);
    if (p.isSet(link)) {
        if (!o.pty) throw UsageError(QStringLiteral("--link needs --pty"));
        o.link = p.value(link);
    }
    // Each isSet result counts as 0 or 1, so giving any two of the three options is an error.
    if (int{p.isSet(colour)} + int{p.isSet(raw)} + int{p.isSet(white)} > 1)
        throw UsageError(QStringLiteral("give only one of --colour, --raw and --white"));
    if (p.isSet(colour)) o.colour = parseColour(p.value(colour));
    if (p.isSet(raw)) o.raw = parseColour(p.value(raw));
    // --white is stored as raw readings, so main applies it through setObjectRaw, just as it would
    // for --raw.
    if (p.isSet(white)) o.raw = SensorModel::whiteTarget();
    if (p.isSet(noise)) o.noise = static_cast<int>(parseNumber(p.value(noise), 0, 4095, "noise"));
    // The fallback of 0 can only mean that no period was given, because a given period must be
    // 1..86400. Example: "--drift 70" keeps driftPeriodS at 30.0, and "--drift 40,10" sets 40 and
    // 10.0.
    if (p.isSet(drift)) {
        const auto [amplitude, seconds] =
            parsePair(p.value(drift), 0, 4095, 1, 86'400, 0, QStringLiteral("drift"));
        o.drift = static_cast<int>(amplitude);
        if (seconds > 0) o.driftPeriodS = static_cast<double>(seconds);
    }
    // --steady only zeroes noise and drift, so it is rejected together with either of them rather
    // than letting one silently override the other.
    if (p.isSet(steady)) {
        if (p.isSet(noise) || p.isSet(drift))
            throw UsageError(QStringLiteral("--steady goes with neither --noise nor --drift"));
        o.noise = 0;
        o.drift = 0;
    }
    if (p.isSet(seed))
        o.seed = static_cast<quint32>(parseNumber(p.value(seed), 0, 0xFFFFFFFFLL, "seed"));
    if (p.isSet(id)) {
        const QByteArray text = p.value(id).toUtf8();
        // The limit counts UTF-8 bytes, not characters, so text with non-ASCII characters reaches
        // kIdBytes sooner.
        if (text.size() > kIdBytes)
            throw UsageError(QStringLiteral("id text longer than %1 bytes").arg(kIdBytes));
        o.id = text;
    }
    if (p.isSet(baud))
        o.baudIndex =
            static_cast<int>(parseNumber(p.value(baud), 0, kBaudIndexCount - 1, "baud index"));
    if (p.isSet(period))
        o.triggerPeriodMs =
            static_cast<int>(parseNumber(p.value(period), 1, 3'600'000, "trigger period"));
    o.stream = p.isSet(stream);
    o.streamStuck = p.isSet(streamStuck);
    if (p.isSet(garbage)) {
        // Unlike --drift, the fallback here is the default period itself, so "--garbage 20" sends
        // 20 bytes every 5000 ms.
        const auto [bytes, ms] = parsePair(p.value(garbage), 1, 0xFFFF, 1, 3'600'000,
                                           kDefaultGarbagePeriodMs, QStringLiteral("garbage"));
        o.garbageBytes = static_cast<int>(bytes);
        o.garbagePeriodMs = static_cast<int>(ms);
    }
    o.paced = p.isSet(paced);
    o.checkBaud = !p.isSet(noBaudCheck);
    // Faults keep their command-line order. For faults without a command, main pushes them in this
    // order, which is the order in which they hit answers.
    for (const QString& text : p.values(fault)) o.faults.append(parseFault(text));
    o.quiet = p.isSet(quiet);
    // The endpoint check comes last, so a malformed value elsewhere is reported before a missing
    // endpoint.
    if (!o.tcpPort && !o.pty)
        throw UsageError(QStringLiteral("no endpoint: give --tcp PORT and/or --pty"));
    return o;
}

// SIGINT/SIGTERM end the event loop through a socket pair (the only safe thing a handler does).
int signalPipe[2] = {-1, -1};
// Writes one byte to the socket pair and does nothing else. The notifier in main reads that byte
// and ends the event loop.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// Flushes after each line so that the endpoint lines appear at once even when stdout is a pipe
// that another process is waiting to read.
void say(const QString& line) {
    std::fprintf(stdout, "varnek-sim: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Logs each frameReceived of one endpoint. Both endpoints share one model, and the handler reads
// the model's newest received() entry rather than a signal argument.
void logFrames(SensorEndpoint& endpoint, const QString& via) {
    QObject::connect(&endpoint, &SensorEndpoint::frameReceived, [&endpoint, via] {
        const ReceivedFrame& f = endpoint.model().received().constLast();
        QString text;
        // Checks run in this order: not a whole frame, then received at the wrong baud rate, then
        // a header other than 85, then a readable request. Example line: "tcp <- CmdGetData [0]",
        // with word 2, the first payload word, in brackets.
        if (!f.isFrame())
            text = QStringLiteral("fragment of %1 bytes dropped").arg(f.bytes.size());
        else if (f.garbled)
            text = QStringLiteral("frame at the wrong baud rate, not understood");
        else if (f.header() != kRequestHeader)
            text = QStringLiteral("frame with header %1 ignored").arg(f.header());
        else
            text = QStringLiteral("%1 [%2]").arg(commandName(f.command())).arg(f.word(2));
        say(QStringLiteral("%1 <- %2").arg(via, text));
    });
}

}  // namespace

// Parses options, then configures the model, both endpoints, the signal wake-up and the event
// loop, in that order. Finally it removes the link made at start.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::optional<Options> parsed;
    try {
        parsed = parseOptions(app.arguments());
    } catch (const UsageError& e) {
        // Qt's own parser messages start upper-case and end with a full stop.
        QString m = e.message;
        // Example: a message "Abc def." becomes "abc def". Messages starting with "--", such as
        // "--link needs --pty", keep their case.
        if (m.endsWith(u'.')) m.chop(1);
        if (!m.isEmpty() && !m.startsWith(QLatin1String("--"))) m[0] = m[0].toLower();
        std::fprintf(stderr, "varnek-sim: %s; see --help\n", qPrintable(m));
        return kUsageError;
    }
    // An empty result means --help was given, not an error.
    if (!parsed) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const Options& o = *parsed;

    // The model is fully configured before any endpoint exists, so the first request a client
    // sends already sees these settings.
    SensorModel model(o.seed);
    // Caps the received-request list at kKeptRequests entries, so memory stays constant however
    // long the simulator runs.
    model.setRecordLimit(kKeptRequests);
    if (o.colour) model.setObjectColour(*o.colour);
    if (o.raw) model.setObjectRaw(*o.raw);
    model.setNoise(o.noise);
    model.setDrift(o.drift, o.driftPeriodS);
    if (o.id) model.setIdText(*o.id);
    model.setBaudIndex(o.baudIndex);
    model.setTriggeredStreaming(o.stream);
    model.setStreamOffIgnored(o.streamStuck);
    // Faults without a command are queued in order. Faults with a command and a count replace only
    // that nth answer. Faults with a command and no count apply to every answer to that command.
    for (const ScriptedFault& f : o.faults) {
        if (!f.command)
            model.pushFault(f.fault);
        else if (f.nth > 0)
            model.scheduleFault(*f.command, f.nth, f.fault);
        else
            model.setFaultForCommand(*f.command, f.fault);
    }

    TcpSensorServer server(model);
    PtySensorPort pty(model);
    // Both endpoints are configured whether or not they will be started. An endpoint is started
    // only by listen or open below.
    for (SensorEndpoint* e :
         {static_cast<SensorEndpoint*>(&server), static_cast<SensorEndpoint*>(&pty)}) {
        e->setTriggerPeriodMs(o.triggerPeriodMs);
        e->setGarbageBursts(o.garbageBytes, o.garbagePeriodMs);
    }

    if (o.tcpPort) {
        // With port 0 the server picks a free port. The line printed below shows server.port(),
        // the port actually bound, not the requested 0.
        if (!server.listen(o.bind, *o.tcpPort)) {
            std::fprintf(stderr, "varnek-sim: cannot listen on %s:%u: %s\n",
                         qPrintable(o.bind.toString()), unsigned{*o.tcpPort},
                         qPrintable(server.errorString()));
            return kRunError;
        }
        // IPv6 addresses are bracketed so that host and port stay distinct, for example
        // "[::1]:5000" rather than "::1:5000".
        const QString host = o.bind.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(o.bind.toString())
                                 : o.bind.toString();
        say(QStringLiteral("TCP %1:%2").arg(host).arg(server.port()));
        // The endpoint line above is printed even with --quiet. Only the per-request and client
        // lines are suppressed.
        if (!o.quiet) {
            logFrames(server, QStringLiteral("tcp"));
            QObject::connect(&server, &TcpSensorServer::clientConnected,
                             [] { say("tcp client connected"); });
            QObject::connect(&server, &TcpSensorServer::clientDisconnected,
                             [] { say("tcp client gone"); });
        }
    }

    QString linkMade;
    if (o.pty) {
        pty.setPaced(o.paced);
        pty.setCheckBaud(o.checkBaud);
        if (!pty.open()) {
            std::fprintf(stderr, "varnek-sim: cannot create a pseudo-terminal: %s\n",
                         qPrintable(pty.errorString()));
            return kRunError;
        }
        say(QStringLiteral("serial %1").arg(pty.slavePath()));
        if (!o.link.isEmpty()) {
            const QByteArray path = QFile::encodeName(o.link);
            const QFileInfo existing(o.link);
            // Only an existing symbolic link is replaced. If a regular file or directory is at the
            // path, symlink fails, and the program prints errno and exits with kRunError.
            if (existing.isSymLink()) ::unlink(path.constData());
            if (::symlink(QFile::encodeName(pty.slavePath()).constData(), path.constData()) != 0) {
                std::fprintf(stderr, "varnek-sim: cannot make the link %s: %s\n", path.constData(),
                             std::strerror(errno));
                return kRunError;
            }
            // linkMade is set only after symlink succeeded, so the cleanup after exec never
            // removes a path this run did not create.
            linkMade = o.link;
            say(QStringLiteral("link %1 -> %2").arg(o.link, pty.slavePath()));
        }
        if (!o.quiet) logFrames(pty, QStringLiteral("serial"));
    }

    ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe);
    // The notifier watches the read end. When the handler's byte arrives, the lambda consumes it
    // and quits the event loop.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    // The handlers are installed only after socketpair has filled signalPipe, so a signal can
    // never cause a write to descriptor -1.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing, so only
    // the pipe byte affects the program.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    // exec returns after SIGINT or SIGTERM ends the loop. Its status becomes the exit status once
    // the link has been removed.
    const int rc = app.exec();
    if (!linkMade.isEmpty()) ::unlink(QFile::encodeName(linkMade).constData());
    return rc;
}
