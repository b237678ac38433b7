// The simulated VARNEK colour sensor: its memory (RAM and EEPROM parameter sets, calibration
// factors, offsets, cube-root table, baud rate, identification text), its measurements and its
// answer to every request frame. Pure: no I/O and no timers. The front ends (TCP server,
// pseudo-terminal) move the bytes and carry out what an Answer asks for (delay, disconnect).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <array>
#include <cstdint>
#include <deque>
#include <random>

#include "sim/WireWords.h"

namespace varnek::sim {

inline constexpr int kSettingWords = 16;
inline constexpr int kTeachRows = 15;
inline constexpr int kRowValues = 5;  // w0..w4; word 5 of a row is its group
inline constexpr int kRowWords = 6;
inline constexpr int kCubeRootEntries = 256;
inline constexpr Word kCubeRootAddress = 5888;
inline constexpr int kMaxTableChunk = 14;  // entries one CmdTableWrite frame can carry
inline constexpr Word kNoColour = 255;
inline constexpr int kIdBytes = 36;
inline constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200};
inline constexpr int kBaudIndexCount = 5;
inline constexpr int kDefaultBaudIndex = 1;      // 19200
inline constexpr Word kCalibrationUnity = 1024;  // factor that leaves a channel unchanged
inline constexpr Word kMaxChannel = 4095;        // 12-bit colour channels

// Positions of the settings in the header (the 16 words after the command word of
// CmdSendHeader and of the CmdGetHeader answer).
enum class Setting : int {
    Power = 0,
    Pmode = 1,
    Average = 2,
    Evalmode = 3,
    Integral = 4,
    Intlim = 5,  // C-No 255 when the intensity falls below it
    MaxcolNo = 6,
    Outmode = 7,
    Trigger = 8,
    Exteach = 9,
    Calcmode = 10,
    DynWinLo = 11,
    DynWinHi = 12,
    ColorGroups = 13,
    Hold = 14,
    Reserved15 = 15,  // stored and returned, never interpreted
};

// Evaluation modes: how a measurement is classified against the active teach rows.
enum class Evaluation : Word {
    FirstHit = 0,    // first row (in row order) whose tolerance holds the measurement
    BestHit = 1,     // the nearest of the rows whose tolerance holds it
    MinDist = 2,     // the nearest active row; the colour tolerance is not used
    OutputBits = 3,  // classified like BestHit; the front end shows C-No as four bits
};

// Calculation modes: 0 "X/Y INT" and 1 "s/i M" classify by a circle in the pair plane plus an
// intensity band; 2 "X/Y/INT" and 3 "s/i/M" by a sphere.
// Row meaning: modes 0/1: w0 pair 1, w1 pair 2, w2 pair tolerance, w3 intensity, w4 intensity
// tolerance; modes 2/3: w0 pair 1, w1 pair 2, w2 intensity, w3 spatial tolerance, w4 unused.

using Rgb = std::array<Word, 3>;
using TeachRow = std::array<Word, kRowWords>;  // 5 values, then the group number

// One parameter set: 16 header words and the 15-row colour teach table.
struct ParameterSet {
    std::array<Word, kSettingWords> header{};
    std::array<TeachRow, kTeachRows> rows{};

    Word& operator[](Setting s) { return header[static_cast<std::size_t>(s)]; }
    Word operator[](Setting s) const { return header[static_cast<std::size_t>(s)]; }
    bool operator==(const ParameterSet&) const = default;

    // What a new sensor holds: Power 500, STAT, FIRST HIT, 3 active rows, BINARY outputs,
    // calculation mode X/Y INT, three taught rows (the middle one matches the default object
    // colour), groups off.
    static ParameterSet factoryDefaults();
};

enum class FaultKind {
    None,
    NoAnswer,
    ShortAnswer,
    LongAnswer,
    WrongHeader,
    WrongEcho,
    Delay,
    Disconnect,
    AlterWord
};

// A fault applied to one answer. param: the byte count of ShortAnswer (default 35) and
// LongAnswer (default 40), the milliseconds of Delay (default 3500, beyond the program's 3.0 s
// answer time-out), the word index of AlterWord; 0 selects the default (AlterWord: word 0).
//   NoAnswer     the answer is lost
//   ShortAnswer  only the first `param` bytes go out
//   LongAnswer   the answer is padded with zero bytes to `param` bytes
//   WrongHeader  the first word is 85 (bytes 0x00 0x55: the request's own header reflected)
//   WrongEcho    the echoed command word (word 1) comes back one higher
//   Delay        the answer goes out `param` ms late (later answers queue behind it)
//   Disconnect   no answer; the TCP connection is closed (on a serial line the answer is lost)
//   AlterWord    word `param` of the answer is XORed with `mask` (0 counts as 1); nothing
//                changes when the answer is shorter. Shows which words an echo check compares.
// The request itself is always carried out: a lost or damaged answer does not undo it.
struct Fault {
    FaultKind kind = FaultKind::None;
    int param = 0;
    Word mask = 0;
};

inline constexpr int kDefaultShortBytes = 35;
inline constexpr int kDefaultLongBytes = 40;
inline constexpr int kDefaultDelayMs = 3500;

// What one trigger event of the triggered stream sends. param: the frame count of Together
// (default 2) and the first word of ForeignHeader (default 85); 0 selects the default.
//   Frame          one data frame (the normal case)
//   Together       `param` data frames in one write, so that they arrive together
//   ForeignHeader  one data frame whose first word is `param` instead of 170
enum class TriggerKind { Frame, Together, ForeignHeader };
struct TriggerEvent {
    TriggerKind kind = TriggerKind::Frame;
    int param = 0;
};

inline constexpr int kDefaultTogetherFrames = 2;
inline constexpr Word kDefaultForeignHeader = kRequestHeader;
inline constexpr double kDefaultDriftPeriodS = 60.0;

// What the front end does with one request.
struct Answer {
    QByteArray bytes;         // bytes to send; empty = no answer
    int delayMs = 0;          // send them this long after the request arrived
    bool disconnect = false;  // close the connection instead of answering
};

// One request as it arrived at the sensor.
struct ReceivedFrame {
    QByteArray bytes;      // the 36 bytes, or a fragment the sensor gave up waiting for
    double time = 0;       // arrival, seconds on the steady (monotonic) clock; see SensorModel::now
    bool garbled = false;  // arrived at a baud rate other than the sensor's: not understood

    Word header() const { return wordAt(bytes, 0); }
    Word command() const { return wordAt(bytes, 1); }
    Word word(int k) const { return wordAt(bytes, k); }
    bool isFrame() const { return bytes.size() == kBytesPerFrame; }
};

class SensorModel {
public:
    explicit SensorModel(std::uint32_t seed = 1);

    // Records the request, carries it out and returns the answer with any scripted fault
    // applied. A request that is not 36 bytes, does not start with 85, or needs no answer
    // (CmdTrigRec) gets an empty answer and consumes no fault. `receivedAt` is also the
    // measuring time of a data frame (see setDrift).
    Answer respond(const QByteArray& frame, double receivedAt = now());
    // Records bytes that arrived at the wrong baud rate; the sensor does not act on them.
    void receiveGarbled(const QByteArray& bytes, double receivedAt = now());

    // The data frame sent per trigger event while triggered streaming is on (a fresh
    // measurement with TriggerState 1). Ignores the trigger script.
    QByteArray triggerFrame(double at = now());
    // What the next trigger event sends: the next scripted TriggerEvent, or one data frame
    // when the script is empty. `at` is the measuring time (for the drift).
    QByteArray triggerBytes(double at = now());
    // Queues what a later trigger event sends (first in, first out).
    void pushTriggerEvent(TriggerEvent e) { triggerScript_.push_back(e); }
    int queuedTriggerEvents() const { return static_cast<int>(triggerScript_.size()); }

    // `bytes` random bytes, repeatable by seed; drawn from a generator of their own, so that a
    // burst does not change the noise of later measurements.
    QByteArray garbage(int bytes);

    // Switching off and on: RAM parameters and baud rate come from the EEPROM, streaming stops.
    void restart();

    // --- memory -------------------------------------------------------------------------
    const ParameterSet& ram() const { return ram_; }
    void setRam(const ParameterSet& p) { ram_ = p; }
    const ParameterSet& eeprom() const { return eeprom_; }
    void setEeprom(const ParameterSet& p) { eeprom_ = p; }

    Rgb calibrationFactors() const { return cf_; }
    void setCalibrationFactors(Rgb cf) { cf_ = cf; }
    Rgb offsets() const { return offsets_; }
    void setOffsets(Rgb o) { offsets_ = o; }
    // The receiver's dark readings, around which CmdGetOffset measures (±3).
    Rgb darkLevels() const { return dark_; }
    void setDarkLevels(Rgb d) { dark_ = d; }

    const std::array<Word, kCubeRootEntries>& cubeRootTable() const { return cubeRoot_; }
    void setCubeRootTable(const std::array<Word, kCubeRootEntries>& t) { cubeRoot_ = t; }

    // 0..4 = 9600, 19200, 38400, 57600, 115200 baud. CmdSetBaudrate changes it in RAM;
    // CmdSaveEeprom makes it survive restart().
    int baudIndex() const { return baudIndex_; }
    void setBaudIndex(int index);
    static int baudRate(int index);  // 0 for an index outside 0..4

    QByteArray idText() const { return id_; }
    void setIdText(const QByteArray& text) { id_ = text.left(kIdBytes); }

    bool triggeredStreaming() const { return streaming_; }
    void setTriggeredStreaming(bool on) { streaming_ = on; }
    // On: CmdTrigRec 0 does not stop the stream, as with a sensor that missed the off frame
    // (a stream left running while the program exchanges its normal requests).
    void setStreamOffIgnored(bool on) { streamOffIgnored_ = on; }
    bool streamOffIgnored() const { return streamOffIgnored_; }

    // --- measurement --------------------------------------------------------------------
    // Every data frame satisfies calibrated = raw * CF / 1024 (integer) per channel, the raw
    // values being the receiver's readings net of its dark offsets, both clamped to 0..4095.
    // The object is given in one of two ways:
    //  - setObjectColour: as calibrated red, green, blue. The frame carries the smallest raw
    //    value whose calibrated value reaches it, so the colour comes out exactly wherever the
    //    factors can produce it (always at CF 1024 or below), whatever factors are set.
    //  - setObjectRaw: as raw readings. The calibrated values follow the factors, as on a real
    //    sensor: after a white-light correction a white target reads the set value.
    Rgb objectColour() const { return colour_; }
    void setObjectColour(Rgb c);
    Rgb objectRaw() const { return objectRaw_; }
    void setObjectRaw(Rgb raw);
    bool objectIsRaw() const { return objectIsRaw_; }
    // Raw readings of a white target that the white-light correction accepts for `setValue`:
    // red `spread`/2 above it, green `spread`/2 below, blue on it (factors near 1024, mean raw
    // delta `spread` without noise).
    static Rgb whiteTarget(Word setValue = 1000, Word spread = 40);

    // Noise: each frame adds an independent value in -noise..+noise per channel, and varies
    // the temperature by one.
    int noise() const { return noise_; }
    void setNoise(int amplitude) { noise_ = amplitude < 0 ? 0 : amplitude; }
    void seed(std::uint32_t s);
    // Drift: a slow wander of the object, amplitude * sin(2 pi t / period + phase) per channel
    // with the phases of the three channels a third of a turn apart (so the hue wanders too),
    // and of the temperature by up to 2. t is the measuring time in seconds on the steady
    // clock (the request's arrival), so frames at given times are repeatable. Off (0) by
    // default.
    void setDrift(int amplitude, double periodSeconds = kDefaultDriftPeriodS);
    int driftAmplitude() const { return driftAmplitude_; }
    double driftPeriod() const { return driftPeriod_; }
    Word temperature() const { return temperature_; }
    void setTemperature(Word t) { temperature_ = t; }

    // --- faults -------------------------------------------------------------------------
    // Queues a fault for the next answered request (first in, first out).
    void pushFault(Fault f) { queued_.push_back(f); }
    // Applies `f` to every answer to `command` until cleared; takes precedence over the queue.
    void setFaultForCommand(Word command, Fault f);
    void setFaultForCommand(Command command, Fault f) { setFaultForCommand(code(command), f); }
    // Applies `f` once, to the `nth` answered request of `command` from now on (1 = the next
    // one); a persistent command fault takes precedence, the queue comes after.
    void scheduleFault(Word command, int nth, Fault f);
    void scheduleFault(Command command, int nth, Fault f) { scheduleFault(code(command), nth, f); }
    void clearFaults();
    int queuedFaults() const { return static_cast<int>(queued_.size()); }

    // --- record of requests -------------------------------------------------------------
    const QList<ReceivedFrame>& received() const { return received_; }
    QList<Word> receivedCommands() const;  // command word of every whole frame, in order
    void clearReceived() { received_.clear(); }
    // Keeps only the latest `frames` records (0 = all), for long runs.
    void setRecordLimit(int frames);

    // Seconds on std::chrono::steady_clock: the time base of ReceivedFrame::time.
    static double now();

private:
    struct Scheduled {
        Word command;
        int remaining;  // answered requests of `command` until it applies
        Fault fault;
    };

    QByteArray answerFor(const FrameWords& request, double at);
    FrameWords measure(bool triggered, double time);
    int driftAt(int channel, double time, int amplitude) const;
    void record(ReceivedFrame f);
    Fault takeFault(Word command);
    Answer applyFault(QByteArray bytes, const Fault& f) const;
    int jitter(int amplitude);

    ParameterSet ram_;
    ParameterSet eeprom_;
    Rgb cf_{kCalibrationUnity, kCalibrationUnity, kCalibrationUnity};
    Rgb dark_{18, 22, 26};
    Rgb offsets_{18, 22, 26};
    std::array<Word, kCubeRootEntries> cubeRoot_{};
    int baudIndex_ = kDefaultBaudIndex;
    int eepromBaudIndex_ = kDefaultBaudIndex;
    QByteArray id_;
    bool streaming_ = false;
    bool streamOffIgnored_ = false;

    Rgb colour_{2000, 1500, 800};
    Rgb objectRaw_{2000, 1500, 800};
    bool objectIsRaw_ = false;
    int noise_ = 0;
    int driftAmplitude_ = 0;
    double driftPeriod_ = kDefaultDriftPeriodS;
    Word temperature_ = 35;
    Word frameCounter_ = 0;
    std::mt19937 rng_;
    std::mt19937 garbageRng_;

    std::deque<Fault> queued_;
    QMap<Word, Fault> perCommand_;
    std::deque<Scheduled> scheduled_;
    std::deque<TriggerEvent> triggerScript_;
    QList<ReceivedFrame> received_;
    int recordLimit_ = 0;
};

}  // namespace varnek::sim
