/*
 * Implements the simulated sensor. respond records each request, checks its size and header, and
 * lets answerFor carry out the command against RAM, EEPROM, calibration, offsets, the table and
 * the baud index. takeFault then picks at most one scripted fault and applyFault shapes the
 * resulting Answer. Data frames come from measure, which derives raw and calibrated channels,
 * converts them with coordinatesOf and matches them to a teach row with classify. rng_ feeds
 * measurement noise and offset jitter, and garbageRng_ feeds garbage bytes; both come from one
 * seed, so runs repeat.
 */
#include "sim/SensorModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace varnek::sim {

namespace {

constexpr int kDarkNoise = 3;  // spread of one offset measurement around the dark level
constexpr double kPi = 3.14159265358979323846;
constexpr int kTemperatureDrift = 2;  // degrees the temperature wanders while drift is on
// XORed into the seed so the garbage generator runs a different sequence from the noise generator
// while both stay repeatable from the same seed.
constexpr std::uint32_t kGarbageSeedSalt = 0x9E3779B9;

// Scales of the s/i/M representation: saturation 0..10000, hue 0..4000 (one full turn),
// brightness 0..1200.
constexpr int kSatScale = 10000;
constexpr int kHueScale = 4000;
constexpr int kMScale = 1200;

// Clamps in int before narrowing to Word, so a channel pushed below 0 by noise or drift becomes 0
// instead of wrapping.
Word clampChannel(int v) {
    return static_cast<Word>(std::clamp(v, 0, int{kMaxChannel}));
}

// Turns an int index into a std::array subscript; it does no bounds check of its own.
std::size_t at(int k) {
    return static_cast<std::size_t>(k);
}

// The meaning of the three fields depends on the calculation mode given to coordinatesOf.
struct Coordinates {
    int a = 0;          // X or s
    int b = 0;          // Y or i
    int intensity = 0;  // INT or M
};

// Modes 1 and 3 give saturation, hue and brightness; every other mode gives chromaticity and mean.
// Example in mode 0 for 2000/1500/800 (sum 4300): X = 2000*4095/4300 = 1904, Y = 1500*4095/4300 =
// 1428, INT = 4300/3 = 1433. These are the values of default row 1.
Coordinates coordinatesOf(Rgb c, Word calcmode) {
    const int r = c[0], g = c[1], bl = c[2];
    const int sum = r + g + bl;
    Coordinates out;
    if (calcmode == 1 || calcmode == 3) {
        const int mx = std::max({r, g, bl});
        const int mn = std::min({r, g, bl});
        // Example for 2000/1500/800: (2000-800)*10000/2000 = 6000.
        out.a = mx == 0 ? 0 : (mx - mn) * kSatScale / mx;
        double hue = 0.0;  // degrees
        if (mx != mn) {
            const double d = mx - mn;
            // Adding 6 before fmod keeps the hue non-negative when green is below blue. For
            // 2000/1500/800 the term is 700/1200 = 0.583, which gives 35 degrees.
            if (mx == r)
                hue = 60.0 * std::fmod((g - bl) / d + 6.0, 6.0);
            else if (mx == g)
                hue = 60.0 * ((bl - r) / d + 2.0);
            else
                hue = 60.0 * ((r - g) / d + 4.0);
        }
        // 35 degrees becomes 35*4000/360 = 388 after truncation; the modulo keeps b inside
        // 0..3999.
        out.b = static_cast<int>(hue * kHueScale / 360.0) % kHueScale;
        // Example for 2000/1500/800: 4300*1200/12285 = 420.
        out.intensity = sum * kMScale / (3 * kMaxChannel);
    } else {
        // The sum == 0 guard gives black 0/0 instead of dividing by zero.
        out.a = sum == 0 ? 0 : r * kMaxChannel / sum;
        out.b = sum == 0 ? 0 : g * kMaxChannel / sum;
        out.intensity = sum / 3;
    }
    return out;
}

// These defaults (C-No 255, group 255, delta -1) are returned unchanged whenever nothing matches.
struct Classification {
    Word colourNo = kNoColour;
    Word group = kNoColour;
    std::int16_t deltaC = -1;
};

// Caps at the int16 maximum so a large distance does not wrap when narrowed.
std::int16_t toDelta(double d) {
    return static_cast<std::int16_t>(std::min(d, double{std::numeric_limits<std::int16_t>::max()}));
}

// Only the first min(MaxcolNo, 15) rows take part. With no active rows, or an intensity below
// Intlim, the result is C-No 255 with delta -1, even under FIRST HIT.
Classification classify(const ParameterSet& p, const Coordinates& m) {
    Classification out;
    const Word calcmode = p[Setting::Calcmode];
    const bool sphere = calcmode == 2 || calcmode == 3;
    const int active = std::min<int>(p[Setting::MaxcolNo], kTeachRows);
    if (active == 0 || m.intensity < p[Setting::Intlim]) return out;

    const auto eval = static_cast<Evaluation>(p[Setting::Evalmode]);
    int hit = -1;
    double hitDistance = 0.0;
    double lastDistance = 0.0;
    for (int r = 0; r < active; ++r) {
        const TeachRow& w = p.rows[at(r)];
        const double da = m.a - w[0];
        const double db = m.b - w[1];
        double distance = 0.0;
        bool insideTolerance = false;
        bool candidate = true;  // may be chosen by MIN DIST
        if (sphere) {
            const double di = m.intensity - w[2];
            distance = std::sqrt(da * da + db * db + di * di);
            insideTolerance = distance <= w[3];
        } else {
            distance = std::sqrt(da * da + db * db);
            // In modes 0/1, w3 is the taught intensity and w4 its tolerance. Default row 1 has
            // 1433±200, so an INT of 1433 lies in the band, and distance 0 ≤ w2 80 puts it inside
            // the tolerance.
            const bool inBand = std::abs(m.intensity - int{w[3]}) <= w[4];
            insideTolerance = inBand && distance <= w[2];
            // In the plane modes, MIN DIST still requires the intensity band. In the sphere modes
            // every active row is a candidate.
            candidate = inBand;
        }
        // Updated for every evaluated row, so that a FIRST HIT without a hit can report the
        // distance to the last active row.
        lastDistance = distance;

        // MIN DIST ignores the colour tolerance. BEST HIT and OUTPUT BITS both take the nearest
        // row inside the tolerance.
        const bool eligible = eval == Evaluation::MinDist ? candidate : insideTolerance;
        if (!eligible) continue;
        if (eval == Evaluation::FirstHit) {
            hit = r;
            hitDistance = distance;
            break;
        }
        // The strict comparison lets ties keep the earlier row.
        if (hit < 0 || distance < hitDistance) {
            hit = r;
            hitDistance = distance;
        }
    }

    if (hit < 0) {
        // FIRST HIT reports the distance to the last active row; the other modes -1.
        if (eval == Evaluation::FirstHit) out.deltaC = toDelta(lastDistance);
        return out;
    }
    out.colourNo = static_cast<Word>(hit);
    // With ColorGroups 1 the group is the row's word 5; otherwise it equals the colour number.
    out.group = p[Setting::ColorGroups] == 1 ? p.rows[at(hit)][kRowValues] : out.colourNo;
    out.deltaC = toDelta(hitDistance);
    return out;
}

}  // namespace

ParameterSet ParameterSet::factoryDefaults() {
    ParameterSet p;
    p[Setting::Power] = 500;
    p[Setting::Pmode] = 0;
    p[Setting::Average] = 4;
    p[Setting::Evalmode] = static_cast<Word>(Evaluation::FirstHit);
    p[Setting::Integral] = 1;
    p[Setting::Intlim] = 10;
    p[Setting::MaxcolNo] = 3;
    p[Setting::Outmode] = 1;
    p[Setting::Trigger] = 0;
    p[Setting::Exteach] = 0;
    p[Setting::Calcmode] = 0;
    p[Setting::DynWinLo] = 1000;
    p[Setting::DynWinHi] = 3000;
    p[Setting::ColorGroups] = 0;
    p[Setting::Hold] = 0;
    p[Setting::Reserved15] = 0x0A5A;  // a non-zero value shows when a program clobbers it
    // X, Y, CTO, INT, ITO, group (calculation mode X/Y INT)
    p.rows[0] = {1365, 1365, 60, 3000, 300, 0};  // white
    p.rows[1] = {1904, 1428, 80, 1433, 200, 1};  // the default object colour 2000/1500/800
    p.rows[2] = {800, 1200, 80, 1200, 200, 2};   // blue-green
    return p;
}

// RAM and EEPROM both start at factory defaults, so restart() before any save also yields
// defaults.
SensorModel::SensorModel(std::uint32_t seed)
    : ram_(ParameterSet::factoryDefaults()),
      eeprom_(ParameterSet::factoryDefaults()),
      id_("VARNEK-SIM CS-1 V1.0 SN 000001"),
      rng_(seed),
      garbageRng_(seed ^ kGarbageSeedSalt) {}

// Reseeds both generators; frameCounter_ and all other state are left as they are.
void SensorModel::seed(std::uint32_t s) {
    rng_.seed(s);
    garbageRng_.seed(s ^ kGarbageSeedSalt);
}

double SensorModel::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int SensorModel::baudRate(int index) {
    return index >= 0 && index < kBaudIndexCount ? kBaudRates[index] : 0;
}

// baudRate returns 0 for an index outside the table, so an invalid index leaves the current one in
// place.
void SensorModel::setBaudIndex(int index) {
    if (baudRate(index) != 0) baudIndex_ = index;
}

void SensorModel::setObjectColour(Rgb c) {
    // Values above 4095 are lowered to 4095, and the object switches to colour mode.
    for (auto& v : c) v = std::min(v, kMaxChannel);
    colour_ = c;
    objectIsRaw_ = false;
}

void SensorModel::setObjectRaw(Rgb raw) {
    for (auto& v : raw) v = std::min(v, kMaxChannel);
    objectRaw_ = raw;
    objectIsRaw_ = true;
}

// Example: setValue 1000 with spread 40 gives half 20 and the readings {1020, 980, 1000}. An odd
// spread such as 41 also gives half 20.
Rgb SensorModel::whiteTarget(Word setValue, Word spread) {
    const int half = spread / 2;
    const int s = setValue;
    return {clampChannel(s + half), clampChannel(s - half), clampChannel(s)};
}

void SensorModel::setDrift(int amplitude, double periodSeconds) {
    // A negative amplitude turns drift off, and a non-positive period keeps the old one, so fmod
    // and the division in driftAt never see zero.
    driftAmplitude_ = std::max(amplitude, 0);
    if (periodSeconds > 0) driftPeriod_ = periodSeconds;
}

int SensorModel::driftAt(int channel, double time, int amplitude) const {
    if (amplitude == 0) return 0;
    // Example: amplitude 30, period 60 s, time 15 s. Channel 0 has phase 2π*0.25 and gives 30;
    // channel 1 has 2π*(0.25+1/3) = 210 degrees and gives -15.
    const double phase = 2.0 * kPi * (std::fmod(time, driftPeriod_) / driftPeriod_ + channel / 3.0);
    return static_cast<int>(std::lround(amplitude * std::sin(phase)));
}

// Trims the oldest records at once; 0 removes the limit without trimming.
void SensorModel::setRecordLimit(int frames) {
    recordLimit_ = std::max(frames, 0);
    if (recordLimit_ > 0 && received_.size() > recordLimit_)
        received_.remove(0, received_.size() - recordLimit_);
}

void SensorModel::record(ReceivedFrame f) {
    // Drops the oldest record first, so the list never exceeds the limit.
    if (recordLimit_ > 0 && received_.size() >= recordLimit_) received_.removeFirst();
    received_.append(std::move(f));
}

// Only RAM, baud index and streaming change. Calibration, offsets, the table, the ignore flag and
// the faults stay.
void SensorModel::restart() {
    ram_ = eeprom_;
    baudIndex_ = eepromBaudIndex_;
    streaming_ = false;
}

void SensorModel::setFaultForCommand(Word command, Fault f) {
    if (f.kind == FaultKind::None)
        perCommand_.remove(command);
    else
        perCommand_.insert(command, f);
}

// A count below 1 or a None fault is ignored without effect.
void SensorModel::scheduleFault(Word command, int nth, Fault f) {
    if (nth < 1 || f.kind == FaultKind::None) return;
    scheduled_.push_back(Scheduled{command, nth, f});
}

void SensorModel::clearFaults() {
    queued_.clear();
    perCommand_.clear();
    scheduled_.clear();
}

// Fragments and garbled records are left out.
QList<Word> SensorModel::receivedCommands() const {
    QList<Word> out;
    for (const auto& f : received_)
        if (f.isFrame() && !f.garbled) out.append(f.command());
    return out;
}

void SensorModel::receiveGarbled(const QByteArray& bytes, double receivedAt) {
    record(ReceivedFrame{bytes, receivedAt, true});
}

// Every request is recorded before any check. The fault is taken only after answerFor, so the
// command takes effect whatever fault follows, and requests rejected here leave the fault state
// untouched.
Answer SensorModel::respond(const QByteArray& frame, double receivedAt) {
    record(ReceivedFrame{frame, receivedAt, false});
    if (frame.size() != kBytesPerFrame) return {};
    const FrameWords words = toWords(frame);
    if (words[0] != kRequestHeader) return {};

    QByteArray bytes = answerFor(words, receivedAt);
    if (bytes.isEmpty()) return {};
    return applyFault(std::move(bytes), takeFault(words[1]));
}

// Word 14 is 1 because measure is called with triggered true.
QByteArray SensorModel::triggerFrame(double time) {
    return toBytes(measure(true, time));
}

// Each call consumes at most one scripted event. Together with param 0 sends two frames, 72 bytes,
// each a separate measurement with its own counter value.
QByteArray SensorModel::triggerBytes(double time) {
    if (triggerScript_.empty()) return triggerFrame(time);
    const TriggerEvent e = triggerScript_.front();
    triggerScript_.pop_front();
    switch (e.kind) {
        case TriggerKind::Together: {
            const int n = e.param > 0 ? e.param : kDefaultTogetherFrames;
            QByteArray bytes;
            bytes.reserve(n * kBytesPerFrame);
            for (int i = 0; i < n; ++i) bytes += triggerFrame(time);
            return bytes;
        }
        case TriggerKind::ForeignHeader: {
            QByteArray bytes = triggerFrame(time);
            putWord(bytes, 0, e.param > 0 ? static_cast<Word>(e.param) : kDefaultForeignHeader);
            return bytes;
        }
        // Frame breaks out of the switch to the single frame below.
        case TriggerKind::Frame:
            break;
    }
    return triggerFrame(time);
}

// A negative count yields an empty array; each byte is the low 8 bits of one draw.
QByteArray SensorModel::garbage(int bytes) {
    QByteArray out(std::max(bytes, 0), Qt::Uninitialized);
    for (char& b : out) b = static_cast<char>(garbageRng_() & 0xFF);
    return out;
}

// Example: amplitude 3 gives span 7, so rng % 7 is 0..6 and the result is -3..+3.
int SensorModel::jitter(int amplitude) {
    if (amplitude <= 0) return 0;
    const auto span = static_cast<std::uint32_t>(2 * amplitude + 1);
    return static_cast<int>(rng_() % span) - amplitude;
}

// A factor of 0 counts as 1 to avoid dividing by zero. Colour mode computes raw by rounding up:
// with CF 1100 and a wanted 2000, raw = 2049099/1100 = 1862 and calibrated = 1862*1100/1024 =
// 2000, whereas 1861 would give 1999.
FrameWords SensorModel::measure(bool triggered, double time) {
    const ParameterSet& p = ram_;
    Rgb calibrated{};
    Rgb raw{};
    for (int c = 0; c < 3; ++c) {
        const int cf = std::max<int>(cf_[at(c)], 1);
        const int wander = driftAt(c, time, driftAmplitude_) + jitter(noise_);
        if (objectIsRaw_) {
            raw[at(c)] = clampChannel(objectRaw_[at(c)] + wander);
        } else {
            // The smallest raw value whose calibrated value reaches the wanted one.
            const int wanted = clampChannel(colour_[at(c)] + wander);
            raw[at(c)] = clampChannel((wanted * int{kCalibrationUnity} + cf - 1) / cf);
        }
        calibrated[at(c)] = clampChannel(raw[at(c)] * cf / int{kCalibrationUnity});
    }
    const Coordinates m = coordinatesOf(calibrated, p[Setting::Calcmode]);
    const Classification k = classify(p, m);

    FrameWords f{};
    f[0] = kAnswerHeader;
    f[1] = code(Command::CmdGetData);
    f[2] = calibrated[0];
    f[3] = calibrated[1];
    f[4] = calibrated[2];
    f[5] = static_cast<Word>(m.a);
    f[6] = static_cast<Word>(m.b);
    f[7] = static_cast<Word>(m.intensity);
    f[8] = k.colourNo;
    f[9] = raw[0];
    f[10] = raw[1];
    f[11] = raw[2];
    // The temperature moves by up to 2 only while drift is on, and by ±1 only while noise is on.
    // That jitter draws from rng_ as well.
    f[12] = static_cast<Word>(temperature_ +
                              driftAt(0, time, driftAmplitude_ > 0 ? kTemperatureDrift : 0) +
                              (noise_ > 0 ? jitter(1) : 0));
    f[13] = k.group;
    f[14] = triggered ? 1 : 0;
    f[15] = static_cast<Word>(k.deltaC);
    // Counts every measurement, both CmdGetData answers and trigger frames.
    f[16] = frameCounter_++;  // running measurement count
    f[17] = 0;
    return f;
}

// out is a zeroed answer carrying header and command. echo is the whole request under the answer
// header, which most write commands return.
QByteArray SensorModel::answerFor(const FrameWords& in, double time) {
    FrameWords out{};
    out[0] = kAnswerHeader;
    out[1] = in[1];
    FrameWords echo = in;
    echo[0] = kAnswerHeader;

    switch (static_cast<Command>(in[1])) {
        case Command::CmdSendHeader:
            for (int k = 0; k < kSettingWords; ++k) ram_.header[at(k)] = in[at(2 + k)];
            return toBytes(echo);
        case Command::CmdSendRow:
            // An out-of-range row index is still echoed but changes nothing; CmdGetRow then
            // returns zeros after the index.
            if (in[2] < kTeachRows)
                for (int j = 0; j < kRowWords; ++j) ram_.rows[in[2]][at(j)] = in[at(3 + j)];
            return toBytes(echo);
        case Command::CmdGetRow:
            out[2] = in[2];
            if (in[2] < kTeachRows)
                for (int j = 0; j < kRowWords; ++j) out[at(3 + j)] = ram_.rows[in[2]][at(j)];
            return toBytes(out);
        case Command::CmdGetData:
            return toBytes(measure(false, time));
        case Command::CmdSaveEeprom:
            eeprom_ = ram_;
            eepromBaudIndex_ = baudIndex_;
            return toBytes(echo);
        case Command::CmdGetId: {
            QByteArray id = id_;
            // Pads with zero bytes to 36; setIdText caps the text at 36, so the count is never
            // negative.
            id.append(kIdBytes - id.size(), '\0');
            return id;
        }
        case Command::CmdLoadEeprom:
            ram_ = eeprom_;
            return toBytes(echo);
        case Command::CmdSendCF:
            for (int c = 0; c < 3; ++c) cf_[at(c)] = in[at(2 + c)];
            return toBytes(echo);
        case Command::CmdSendOffset:
            for (int c = 0; c < 3; ++c) offsets_[at(c)] = in[at(2 + c)];
            return toBytes(echo);
        case Command::CmdGetCF:
            for (int c = 0; c < 3; ++c) {
                out[at(2 + c)] = cf_[at(c)];
                out[at(5 + c)] = offsets_[at(c)];
            }
            return toBytes(out);
        case Command::CmdGetOffset:
            for (int c = 0; c < 3; ++c) {
                // A fresh offset measurement is stored, so a later CmdGetCF returns these values.
                offsets_[at(c)] = clampChannel(dark_[at(c)] + jitter(kDarkNoise));
                out[at(2 + c)] = offsets_[at(c)];
            }
            return toBytes(out);
        case Command::CmdTrigRec:
            // Only 1 and 0 switch streaming. The empty result means no answer, so respond consumes
            // no fault.
            if (in[2] == 1) streaming_ = true;
            if (in[2] == 0 && !streamOffIgnored_) streaming_ = false;
            return {};
        case Command::CmdTableStart:
            return toBytes(echo);
        case Command::CmdTableWrite: {
            // Example: address 5888+250 with count 14 maps to indices 250..263, and only 250..255
            // are written.
            const int count = std::min<int>(in[3], kMaxTableChunk);
            const int first = int{in[2]} - kCubeRootAddress;
            for (int j = 0; j < count; ++j) {
                const int index = first + j;
                if (index >= 0 && index < kCubeRootEntries) cubeRoot_[at(index)] = in[at(4 + j)];
            }
            return toBytes(echo);
        }
        case Command::CmdSetBaudrate:
            // The echo still goes out at the old rate; the front end reads the rate before
            // calling respond().
            setBaudIndex(in[2]);
            return toBytes(echo);
        case Command::CmdGetHeader:
        default:
            // CmdGetHeader, and any code the sensor does not know: the RAM header.
            for (int k = 0; k < kSettingWords; ++k) out[at(2 + k)] = ram_.header[at(k)];
            return toBytes(out);
    }
}

// Every scheduled entry for the command counts down. When several reach zero together, only the
// earliest-scheduled one is used, yet all are erased, even when a persistent fault wins.
Fault SensorModel::takeFault(Word command) {
    // Every answered request counts towards the faults scheduled for its command.
    Fault due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->command == command && --it->remaining == 0) {
            if (due.kind == FaultKind::None) due = it->fault;
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    if (auto it = perCommand_.constFind(command); it != perCommand_.constEnd()) return *it;
    if (due.kind != FaultKind::None) return due;
    if (queued_.empty()) return {};
    const Fault f = queued_.front();
    queued_.pop_front();
    return f;
}

Answer SensorModel::applyFault(QByteArray bytes, const Fault& f) const {
    Answer a;
    switch (f.kind) {
        case FaultKind::None:
            break;
        case FaultKind::NoAnswer:
            bytes.clear();
            break;
        case FaultKind::ShortAnswer: {
            const int n = f.param > 0 ? f.param : kDefaultShortBytes;
            // Always at least one byte short: param 40 on a 36-byte answer gives 35.
            bytes.truncate(std::min<int>(n, static_cast<int>(bytes.size()) - 1));
            break;
        }
        case FaultKind::LongAnswer: {
            const int n = f.param > 0 ? f.param : kDefaultLongBytes;
            const int size = static_cast<int>(bytes.size());
            // Always at least one byte long: param 20 on 36 bytes gives 37.
            bytes.append(std::max(n, size + 1) - size, '\0');
            break;
        }
        case FaultKind::WrongHeader:
            putWord(bytes, 0, kRequestHeader);
            break;
        case FaultKind::WrongEcho:
            putWord(bytes, 1, static_cast<Word>(wordAt(bytes, 1) + 1));
            break;
        // Delay keeps the bytes and only sets the delay for the front end.
        case FaultKind::Delay:
            a.delayMs = f.param > 0 ? f.param : kDefaultDelayMs;
            break;
        case FaultKind::Disconnect:
            bytes.clear();
            a.disconnect = true;
            break;
        case FaultKind::AlterWord:
            // Changes the word only when byte 2*param+1 lies inside the answer.
            if (f.param >= 0 && 2 * f.param + 1 < bytes.size())
                putWord(bytes, f.param,
                        static_cast<Word>(wordAt(bytes, f.param) ^ (f.mask != 0 ? f.mask : 1)));
            break;
    }
    a.bytes = std::move(bytes);
    return a;
}

}  // namespace varnek::sim
