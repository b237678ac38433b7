/*
 * Session runs the commands of varnek-cli: Run picks the command, and publish, history and the
 * other fleet actions go to their own files. The others Connect through Transport, stop any
 * triggered stream, wait for it to settle, then exchange frames with link_ through blocking
 * helpers. runFlag_ is the shared stop signal: Stop, a server message and the frame loops all set
 * or test it. A failure stores its line in error_ through Fail and returns the exit status.
 */
#include "tools/cli/Session.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "core/ConfigFiles.h"
#include "core/Events.h"
#include "core/FileNames.h"
#include "core/ParameterTransfer.h"
#include "core/SensorExchanges.h"
#include "core/TextFiles.h"
#include "tools/cli/CliPaths.h"
#include "tools/cli/FleetCommand.h"
#include "tools/cli/HistoryCommand.h"
#include "tools/cli/LinkFailure.h"
#include "tools/cli/LinkTarget.h"
#include "tools/cli/ParameterDiff.h"
#include "tools/cli/PublishCommand.h"

namespace varnek::cli {
namespace {

// Longest sleep while waiting for the next cycle; a Ctrl-C wakes the wait anyway.
constexpr std::chrono::milliseconds kCycleWaitSlice{100};

// The identification as it goes to a terminal: printable ASCII as it is, every other byte (and
// the backslash, so that each escape reads one way) as \xNN.
QByteArray Escaped(const QByteArray& text) {
    // Example: the byte 0x07 becomes "\x07" and a backslash becomes "\x5C", so the output reads
    // only one way.
    QByteArray out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

}  // namespace

// --program-dir chooses where the configuration is looked up; otherwise the program's own location
// is used.
Session::Session(const Options& options, std::FILE* out, std::FILE* traceOut)
    : location(options.programDir.isEmpty() ? ConfigLocation::ForThisProgram()
                                            : ConfigLocation::ForProgram(options.programDir)),
      options_(options),
      out_(out),
      err_(traceOut) {
    // link_ is set up before Transport is built on it.
    InitWorkingWords(link_);
    transport_ = std::make_unique<Transport>(link_, runFlag_, popups_);
    if (options_.trace) {
        traceSink_ = std::make_unique<StreamTraceSink>(traceOut);
        notes_.forward = traceSink_.get();
    }
    transport_->SetTraceSink(&notes_);
    // The server closing the connection ends a wait that has no time-out of its own.
    popups_.onMessage = [this] { runFlag_ = 0; };
}

Session::~Session() {
    // The trace sink is detached first, so that closing the TCP connection reports to no note
    // sink.
    transport_->SetTraceSink(nullptr);
    if (transport_->TcpConnected) transport_->DisconnectTcp();
}

// stopped_ lets a hook installed after this Ctrl-C run at once; clearing runFlag_ ends the
// blocking loops.
void Session::Stop() {
    stopped_ = true;
    runFlag_ = 0;
    if (onStop_) onStop_();
}

// A command that runs its own event loop ends through `stop`; a Ctrl-C that came before it
// started ends it at once.
void Session::SetStopHook(std::function<void()> stop) {
    onStop_ = std::move(stop);
    if (stopped_ && onStop_) onStop_();
}

int Session::Fail(int status, const QString& message) {
    error_ = message;
    return status;
}

QString Session::LinkFailureText() const {
    return cli::LinkFailureText(notes_, link_.TxFrame, wrongAnswer_, popups_.lastMessage);
}

// The message reads "WHAT: REASON on TARGET" followed by the settings source.
int Session::FailLink(const QString& what) {
    return Fail(
        kExitLink,
        QStringLiteral("%1: %2 on %3%4").arg(what, LinkFailureText(), target_, SettingsSource()));
}

QString Session::SettingsSource() const {
    return settingsSource_;
}

int Session::Connect() {
    Transport& t = *transport_;
    CommandLineLink link = ReadCommandLineLink(options_, location);
    t.settings = link.settings;
    t.portMap = std::move(link.portMap);
    settingsSource_ = link.source;
    target_ = LinkTargetText(t.settings, t.portMap);
    if (t.IsTcp())
        t.ConnectTcp();
    else
        t.OpenComPort();
    // A negative OpenResult means the port or connection failed; LinkStatus holds the reason.
    if (t.OpenResult < 0)
        return Fail(kExitLink,
                    QStringLiteral("cannot %1 %2: %3%4")
                        .arg(t.IsTcp() ? QStringLiteral("connect to") : QStringLiteral("open"),
                             target_, t.LinkStatus.trimmed(), SettingsSource()));
    return kExitOk;
}

int Session::Run() {
    switch (options_.command) {
        case Command::Help:
            std::fputs(kHelpText, out_);
            return kExitOk;
        case Command::Id:
            return RunId();
        case Command::Get:
            return RunGet();
        case Command::Send:
            return RunSend();
        case Command::Diff:
            return RunDiff();
        case Command::Live:
        case Command::Record:
            return RunFrames();
        case Command::History:
            return RunHistory(options_, out_, err_, &error_, historyPicture);
        case Command::Publish:
            // publish and fleet publish share RunPublish; the hook lets Ctrl-C reach its event
            // loop.
            return RunPublish(options_, location, out_, err_, &error_,
                              [this](std::function<void()> stop) { SetStopHook(std::move(stop)); });
        case Command::Fleet:
            if (options_.fleet.action == FleetAction::Publish)
                return RunPublish(
                    options_, location, out_, err_, &error_,
                    [this](std::function<void()> stop) { SetStopHook(std::move(stop)); });
            return RunFleet(options_, location, out_, err_, &error_);
    }
    // Reached only for a command value outside the switch.
    return kExitUsage;
}

int Session::RunId() {
    if (const int status = Connect(); status != kExitOk) return status;
    QByteArray id;
    if (!ReadSensorId(link_, *transport_, &id))
        return FailLink(QStringLiteral("no identification"));
    // The identification text goes through Latin-1 so each character is one byte before it is
    // escaped.
    std::fprintf(out_, "%s\n", Escaped(SensorIdText(id).toLatin1()).constData());
    return kExitOk;
}

// The window's get, with every answer checked: true when all came and each was the answer
// asked for (the answer header, the request's command word, a row's own index).
bool Session::GetChecked() {
    // The checker stores the first wrong answer, so both a lost link and a wrong answer count as
    // failure.
    const SensorMemory memory = options_.eeprom ? SensorMemory::Eeprom : SensorMemory::Ram;
    GetParameterSet(link_, *transport_, memory, [this](const LinkRecords& r) {
        wrongAnswer_ = WrongGetAnswer(r);
        return wrongAnswer_.isEmpty();
    });
    return link_.LinkOk() != 0 && wrongAnswer_.isEmpty();
}

// One data frame, checked: false after a failed exchange (OnLinkTimeout has run) or for an
// answer that is not a data frame (another header or command word).
bool Session::DataFrameChecked() {
    // A failed exchange runs OnLinkTimeout before reporting false, as the comment above states.
    if (!ExchangeDataFrame(link_, *transport_)) {
        transport_->OnLinkTimeout();
        return false;
    }
    const ParameterImage& a = link_.image;
    wrongAnswer_ = WrongAnswerText(a[image::kDataFrame], a[image::kDataFrame + 1], CmdGetData);
    return wrongAnswer_.isEmpty();
}

int Session::RunGet() {
    // The file is checked before connecting, so no exchange is made for a file that could not be
    // written.
    if (!Writable(options_.file))
        return Fail(kExitFile, QStringLiteral("%1 cannot be written").arg(Shown(options_.file)));
    if (const int status = Connect(); status != kExitOk) return status;
    // The stream is stopped and given time to settle before the parameters are asked for, so a
    // frame still arriving is not taken as an answer.
    StopTriggeredStream(link_, *transport_);
    DelayWithEvents(Seconds(timeouts::kStopTriggerSettle));
    if (!GetChecked())
        return FailLink(QStringLiteral("%1 was not written").arg(Shown(options_.file)));
    if (!SaveParameterSet(link_, options_.file))
        return Fail(kExitFile, QStringLiteral("%1 cannot be written").arg(Shown(options_.file)));
    return kExitOk;
}

int Session::RunSend() {
    // The whole file first: a file that cannot be read whole sends nothing.
    const ParameterFileResult file = ReadParameterFile(options_.file);
    if (!file.ok)
        return Fail(kExitFile, QStringLiteral("%1 was not sent because %2; nothing was sent")
                                   .arg(Shown(options_.file), file.error));
    // The file's words go into link_ before connecting, so a file that cannot be read never opens
    // the link.
    TakeParameterWords(link_, file.words);
    if (const int status = Connect(); status != kExitOk) return status;
    StopTriggeredStream(link_, *transport_);
    DelayWithEvents(Seconds(timeouts::kStopTriggerSettle));
    SendParameterSet(link_, *transport_,
                     options_.eeprom ? SensorMemory::Eeprom : SensorMemory::Ram);
    // LinkOk is 0 after a lost link; the words already sent remain in the sensor.
    if (link_.LinkOk() == 0)
        return FailLink(QStringLiteral("send stopped, what was sent before stays in the sensor"));
    return kExitOk;
}

int Session::RunDiff() {
    const ParameterFileResult file = ReadParameterFile(options_.file);
    if (!file.ok)
        return Fail(
            kExitFile,
            QStringLiteral("%1 was not compared because %2").arg(Shown(options_.file), file.error));
    LinkRecords reference;
    // The reference starts from the same working words as link_ and then takes the file's words.
    InitWorkingWords(reference);
    TakeParameterWords(reference, file.words);
    if (const int status = Connect(); status != kExitOk) return status;
    StopTriggeredStream(link_, *transport_);
    DelayWithEvents(Seconds(timeouts::kStopTriggerSettle));
    if (!GetChecked()) return FailLink(QStringLiteral("the sensor could not be read"));
    // The sensor's values come first in each line and the file's second.
    const QStringList differences = ParameterDifferences(link_, reference);
    for (const QString& line : differences) std::fprintf(out_, "%s\n", qPrintable(line));
    std::fflush(out_);
    return differences.isEmpty() ? kExitOk : kExitDifferent;
}

// A null stream means record; otherwise live output goes to the stream.
bool Session::WriteLine(std::FILE* stream, const char* bytes, int count) {
    if (stream != nullptr) {
        const bool ok = std::fwrite(bytes, 1, static_cast<std::size_t>(count), stream) ==
                            static_cast<std::size_t>(count) &&
                        std::fflush(stream) == 0;
        // A failed write or flush, such as a closed pipe, stops the whole run.
        if (!ok) Stop();  // nobody takes the output any more
        return ok;
    }
    // Record file: a new or empty file starts with the title line, as a file chosen in the
    // window does; an existing one is appended to.
    if (linesWritten_ == 0 && linesLost_ == 0 && QFileInfo(options_.file).size() == 0)
        recordFile_.AppendTitleLine(options_.file);
    const bool ok = recordFile_.Append(options_.file, bytes, count);
    // Each line counts as written or as lost; the lost count decides the exit status in RunFrames.
    ++(ok ? linesWritten_ : linesLost_);
    return ok;
}

// Waits in slices of at most 100 ms so a Ctrl-C is seen quickly. Example: interval 1.0, start
// 10.0, now 10.3 gives left 0.7, so 701 ms, of which 100 ms is waited per pass.
void Session::WaitForNextCycle(double cycleStart) {
    if (options_.interval <= 0) {
        DelayWithEvents(Seconds(timeouts::kLoopPause));
        return;
    }
    while (runFlag_ == 1) {
        const double left = cycleStart + options_.interval - Timer();
        if (left <= 0) return;
        // The extra millisecond keeps the truncated wait from ending just before the cycle's time.
        const auto ms = std::chrono::milliseconds(static_cast<long long>(left * 1000.0) + 1);
        WaitForEvents(std::min(ms, kCycleWaitSlice));
    }
}

int Session::RunFrames() {
    const bool live = options_.command == Command::Live;
    std::FILE* stream = live ? out_ : nullptr;
    if (!live && !Writable(options_.file))
        return Fail(kExitFile, QStringLiteral("%1 cannot be written").arg(Shown(options_.file)));
    if (const int status = Connect(); status != kExitOk) return status;
    StopTriggeredStream(link_, *transport_);
    DelayWithEvents(Seconds(timeouts::kStopTriggerSettle));
    // live writes the title line to the output first, as a new record file gets it.
    if (live) WriteLine(stream, kRecordTitleLine.data(), static_cast<int>(kRecordTitleLine.size()));
    // A Ctrl-C during the connect or settle, or a title line that could not be written, ends
    // without frames and without error.
    if (stopped_) return kExitOk;

    int status = kExitOk;
    if (options_.triggered) {
        status = RunTriggered(stream);
    } else {
        long long frames = 0;
        runFlag_ = 1;
        while (runFlag_ == 1) {
            const double cycleStart = Timer();
            if (!DataFrameChecked()) {
                status = FailLink(QStringLiteral("stopped after %1 frames").arg(frames));
                break;
            }
            RecordLineBuffer line;
            WriteLine(stream, line.data(), FormatRecordLineNow(link_.live, line));
            ++frames;
            if (options_.count && frames >= *options_.count) break;
            WaitForNextCycle(cycleStart);
        }
    }
    // Lost lines turn a successful run into kExitFile, e.g. "3 of 120 lines could not be written".
    if (status == kExitOk && linesLost_ > 0)
        return Fail(kExitFile, QStringLiteral("%1 of %2 lines could not be written to %3")
                                   .arg(linesLost_)
                                   .arg(linesLost_ + linesWritten_)
                                   .arg(Shown(options_.file)));
    return status;
}

int Session::RunTriggered(std::FILE* stream) {
    Transport& t = *transport_;
    StartTriggeredStream(link_, t);
    long long frames = 0;
    runFlag_ = 1;
    while (runFlag_ == 1) {
        // A missed frame does not end the loop; only runFlag_ or the count ends it.
        if (!AwaitStreamDataFrame(link_, t)) continue;
        RecordLineBuffer line;
        WriteLine(stream, line.data(), FormatRecordLineNow(link_.live, line));
        ++frames;
        if (options_.count && frames >= *options_.count) break;
    }
    StopTriggeredStream(link_, t);
    // A server message that cleared runFlag_, rather than the user's stop, is reported as a link
    // failure.
    if (!stopped_ && !popups_.lastMessage.isEmpty())
        return Fail(kExitLink, QStringLiteral("recording stopped: %1").arg(popups_.lastMessage));
    return kExitOk;
}

}  // namespace varnek::cli
