// Recorder control: recording the sensor's frames into the record file at an interval (until a
// number of values is reached, or until stopped), on the sensor's own trigger, or one frame per
// press of a button; and drawing each recorded frame on the graph panel's record graphs.
// The recording loops run inside the callback of their start button and process events between
// their steps, sharing RunFlag with every other loop.
#pragma once

#include <cstdint>

class QPushButton;
class QString;

namespace varnek {

class App;

// The record time of `totalSeconds` (interval times number of values, at most 65535 * 65535).
struct RecordDuration {
    std::uint32_t days = 0;
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
    bool operator==(const RecordDuration&) const = default;
};
RecordDuration SplitRecordTime(std::uint32_t totalSeconds);

// Appends the title line to the file named by RecordFilePath.
void WriteRecordHeader(App& app);
// Appends one data line from LiveData, with the computer's local date and time now. A file that
// cannot be opened or written gets no line; the caller goes on with the next one. The lines of
// a recording, and those the file did not take, are counted for its closing message.
void AppendRecordLine(App& app);

// The warning shown before a recording into the file: `blanks` blanks end its first line.
QString FileInUseWarning(int blanks);

// Shows the controls of the chosen mode and hides the others; a mode outside 0..3 changes
// nothing.
void ShowRecordModeControls(App& app);
// Interval and number of values from their fields; 0 recorded, the number of values remaining,
// and the total record time as days, hours, minutes and seconds.
void UpdateRecordTime(App& app);
// The file dialog; a new or emptied file gets the title line.
void SelectRecordFile(App& app);

// Interval recording (FixedCountMode, ContinuousMode): confirmation, warning, the loop, and
// "File has been saved!" whatever ended it, or, when the file did not take every line, a
// warning that says how many it did not take.
void StartIntervalRecording(App& app);
// One CmdGetData exchange and one line per cycle; cycles start RecordInterval seconds apart. A
// failed exchange writes no line and ends the recording (OnLinkTimeout).
void RunIntervalRecording(App& app);
// Waits until RecordInterval seconds have passed since CycleStart, processing events; returns
// at once when RunFlag is cleared.
void WaitForInterval(App& app);

// Triggered recording: switches the sensor's triggered transmission on and records every
// complete frame that starts with the answer header, until RunFlag is cleared. No request is
// sent while it waits, and there is no time-out.
void RunTriggeredRecording(App& app);

// One line from the latest frame that any loop has received; no exchange with the sensor.
void RecordManualFrame(App& app);
// Empties the record graphs; the next sample is drawn at x 0 as a single point.
void ResetRecordGraphs(App& app);
// Shows the values on the graph panel and adds one segment, from the previous sample to this
// one, to each record graph.
void PlotRecordSample(App& app);

// Callbacks.
void CBF_ButtonRecorder(App& app);
void CBF_ButtonSelRecFile(App& app);
void CBF_ButtonStartRecord(App& app);
void CBF_ButtonStopRecord(App& app);
void CBF_ButtonStartTrigRec(App& app);
void CBF_ButtonStopTrigRec(App& app);
void CBF_ButtonManualRecord(App& app);
void CBF_EditSelectDataRec(App& app);
void CBF_EditInterval(App& app);
void CBF_EditRecVal(App& app);
// The recorder panel is closed: the sensor's triggered transmission is switched off.
void CBF_RECP(App& app);

// The recorder panel's and the graph panel's callbacks and help texts; `recorderButton` is the
// main window's RECORDER button, which stops a triggered transmission and opens the panel.
void ConnectRecorderCallbacks(App& app, QPushButton* recorderButton);

}  // namespace varnek
