// One run of varnek-cli: reaches the sensor as the window does (link settings from
// "ComSettings.cfg" unless the command line says otherwise), carries out the command with the
// link core's exchanges and file formats, and ends with an exit status and, on failure, one
// line that says what went wrong.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/ConfigLocation.h"
#include "core/ParameterImage.h"
#include "core/RecordFile.h"
#include "core/Trace.h"
#include "core/Transport.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/ConsolePopups.h"
#include "tools/cli/HistoryCommand.h"
#include "tools/cli/LinkFailure.h"

namespace varnek::cli {

class Session {
public:
    // `out` gets the command's output (identification, differences, live lines, history
    // figures), `traceOut` the trace lines when the options ask for them and the notes that
    // are no failure (damaged lines of a record file).
    Session(const Options& options, std::FILE* out, std::FILE* traceOut);
    ~Session();

    // Carries out the command; returns the exit status. error() then holds the failure's line
    // (without the program's name), empty on success.
    int Run();
    QString error() const { return error_; }

    // Ends live and record after the current frame (Ctrl-C).
    void Stop();

    // The link, as the command uses it (tests shorten its time-outs).
    Transport& transport() { return *transport_; }
    // Where the configuration is read: the program's own locations unless --program-dir.
    ConfigLocation location;
    // Draws history plot's picture (installed by the program, which links the widgets).
    HistoryPictureRenderer historyPicture;

private:
    int Fail(int status, const QString& message);
    void SetStopHook(std::function<void()> stop);
    int FailLink(const QString& what);
    QString LinkFailureText() const;
    bool GetChecked();
    bool DataFrameChecked();
    QString SettingsSource() const;

    int Connect();
    int RunId();
    int RunGet();
    int RunSend();
    int RunDiff();
    int RunFrames();
    int RunTriggered(std::FILE* stream);
    bool WriteLine(std::FILE* stream, const char* bytes, int count);
    void WaitForNextCycle(double cycleStart);

    Options options_;
    std::FILE* out_;
    std::FILE* err_;
    LinkRecords link_;
    Word runFlag_ = 0;
    bool stopped_ = false;  // Ctrl-C
    std::function<void()> onStop_;  // ends publish's event loop
    ConsolePopups popups_;
    std::unique_ptr<Transport> transport_;
    FailureNotes notes_;
    std::unique_ptr<StreamTraceSink> traceSink_;
    RecordFileWriter recordFile_;
    long long linesWritten_ = 0;
    long long linesLost_ = 0;
    QString settingsSource_;  // where the link settings came from, for failures' lines
    QString target_;  // the line as the messages name it: "COM1 (/dev/ttyS0)", "host:5000"
    // What is wrong with an answer that came whole but is not the one asked for ("has header
    // 0x0055, not 0x00AA"); empty while every answer was good.
    QString wrongAnswer_;
    QString error_;
};

}  // namespace varnek::cli
