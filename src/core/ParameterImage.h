// The sensor link's records: the ParameterImage (the meeting place of settings, protocol and
// parameter file), SensorSettings, the colour teach table (CTT), LiveData, the 36-byte frame
// buffers and the frame codec that converts between them. Plain data and pure functions:
// nothing here touches a port or the user interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnek {

using Word = std::uint16_t;

// ----- Fixed sizes -----------------------------------------------------------------------
inline constexpr int kImageWords = 228;
inline constexpr int kFrameWordCount = 18;        // words per frame, both directions
inline constexpr int kFrameBytes = 36;            // kFrameWordCount * 2
inline constexpr int kFrameBufferBytes = 1024;    // size of TxFrame and RxFrame
inline constexpr int kHeaderWords = 16;           // SensorSettings words
inline constexpr int kCttRows = 15;               // rows of the colour teach table
inline constexpr int kCttValuesPerRow = 5;        // w0..w4 of a row
inline constexpr int kCttWordsPerRow = 6;         // w0..w4 and the group number
inline constexpr int kParamWords = 106;           // words 0..105: the parameter block
inline constexpr Word kFrameHeaderValue = 85;     // first word of every frame we send
inline constexpr Word kAnswerHeader = 170;        // first word of every sensor answer
inline constexpr int kCubeRootEntries = 256;
inline constexpr Word kCubeRootAddress = 5888;    // sensor address of the cube-root table
inline constexpr Word kNoColour = 255;            // C-No / GRP failure value
inline constexpr int kDirectColorLimit = 4;       // colours (or groups) the direct modes drive

// ----- Image word positions --------------------------------------------------------------
namespace image {
inline constexpr int kHeaderBlock = 0;        // words 0..15
inline constexpr int kCttBlock = 16;          // words 16..105
inline constexpr int kDataFrame = 204;        // words 204..221: the last data frame
inline constexpr int kLinkOk = 222;
inline constexpr int kParamWordCount = 223;
inline constexpr int kFrameWords = 224;
inline constexpr int kHeaderWordCount = 225;
inline constexpr int kFrameHeader = 226;
inline constexpr int kCurrentCommand = 227;
}  // namespace image

// ----- Command codes ---------------------------------------------------------------------
enum Command : Word {
    CmdSendHeader = 1,
    CmdSendRow = 2,
    CmdGetHeader = 3,
    CmdGetRow = 4,
    CmdGetData = 5,
    CmdSaveEeprom = 6,
    CmdGetId = 7,
    CmdLoadEeprom = 8,
    CmdSendCF = 30,
    CmdSendOffset = 31,
    CmdGetCF = 32,
    CmdGetOffset = 35,
    CmdTrigRec = 50,
    CmdTableStart = 180,
    CmdTableWrite = 182,
    CmdSetBaudrate = 190,
};

// ----- SensorSettings --------------------------------------------------------------------
// The program's own copy of the 16 header words. Which of the words 2, 4, 5 and 14 holds
// AVERAGE, INTEGRAL, INTLIM and HOLD is our choice: INTLIM sits in word 5, the word that is
// forced to 0 while the transmitter runs dynamically (an intensity limit is meaningless when
// the power is regulated to keep the intensity in a window).
enum SettingWord : int {
    Power = 0,
    Pmode = 1,
    Average = 2,
    Evalmode = 3,
    Integral = 4,
    Intlim = 5,
    MaxcolNo = 6,
    Outmode = 7,
    Trigger = 8,
    Exteach = 9,
    Calcmode = 10,
    DynWinLo = 11,
    DynWinHi = 12,
    ColorGroups = 13,
    Hold = 14,
    Reserved15 = 15,
};

// Setting values that the program interprets.
inline constexpr Word kPmodeStat = 0;
inline constexpr Word kPmodeDyn = 1;
inline constexpr Word kOutmodeBinary = 1;
inline constexpr Word kEvalMinDist = 2;
inline constexpr Word kEvalOutputLeds = 3;

struct SensorSettings {
    std::array<Word, kHeaderWords> words{};

    Word& operator[](int k) { return words[static_cast<std::size_t>(k)]; }
    Word operator[](int k) const { return words[static_cast<std::size_t>(k)]; }
    bool operator==(const SensorSettings&) const = default;
};

// ----- Colour teach table ----------------------------------------------------------------
struct Ctt {
    std::array<std::array<Word, kCttValuesPerRow>, kCttRows> CttValues{};
    std::array<Word, kCttRows> CttGroups{};
    bool operator==(const Ctt&) const = default;
};

// ----- LiveData: the 16 payload words of the last data frame -------------------------------
struct LiveData {
    Word Red = 0;
    Word Green = 0;
    Word Blue = 0;
    Word X = 0;
    Word Y = 0;
    Word Int = 0;
    Word ColorNo = 0;
    Word RawRed = 0;
    Word RawGreen = 0;
    Word RawBlue = 0;
    Word Temp = 0;
    Word GroupNo = 0;
    Word TriggerState = 0;
    std::int16_t DeltaC = 0;  // the only signed word of the protocol
    Word LiveExtra1 = 0;
    Word LiveExtra2 = 0;
};

using ParameterImage = std::array<Word, kImageWords>;
using FrameBuffer = std::array<std::uint8_t, kFrameBufferBytes>;

// Everything the codec reads and writes. One instance is owned by the application.
struct LinkRecords {
    ParameterImage image{};
    SensorSettings settings;
    Ctt ctt;
    LiveData live;
    FrameBuffer TxFrame{};
    FrameBuffer RxFrame{};
    // Values that the calibration panels hand to BuildFrame (the fields are their store;
    // these are the values last read from them).
    std::array<Word, 3> calibrationFactors{1024, 1024, 1024};
    std::array<Word, 3> offsets{};
    std::array<Word, kCubeRootEntries> CubeRootTable{};

    Word& LinkOk() { return image[image::kLinkOk]; }
    Word& CurrentCommand() { return image[image::kCurrentCommand]; }
    int frameWords() const { return image[image::kFrameWords]; }
};

// Sets the fixed working words (ParamWordCount 106, FrameWords 18, HeaderWordCount 16,
// FrameHeader 85, CurrentCommand 1) and LinkOk 0.
void InitWorkingWords(LinkRecords& r);

// Fills TxFrame bytes 0..35 for `command`. `start` is the row index (2, 4), the switch value
// (50), the BaudIndex (190) or the first table entry (182); `value` the sensor address (180,
// 182); `count` the number of table entries (182). Bytes a command does not fill keep what the
// previous frame left there.
void BuildFrame(LinkRecords& r, Word command, Word start = 0, Word value = 0, Word count = 0);

// RxFrame bytes 0..35 -> image words 0..17.
void DecodeAnswer(LinkRecords& r);
// RxFrame bytes 0..35 -> image words 204..221.
void DecodeLiveFrame(LinkRecords& r);
// After DecodeAnswer of a header or row answer: payload -> SensorSettings or CTT.
void StoreAnswer(LinkRecords& r);
// Image words 206..221 -> LiveData.
void CopyLiveData(LinkRecords& r);
// C-No as the four digital outputs OUT0..OUT3 (index = output), by successive subtraction of
// 8, 4, 2 and 1: 0 to 15 show their bits, 16 or more (the failure value 255) light all four.
std::array<bool, 4> OutputBits(Word colorNo);
// SensorSettings and CTT -> image words 0..105.
void ImageFromSettings(LinkRecords& r);
// Image words 0..105 -> SensorSettings and CTT; MaxcolNo limited to 15.
void SettingsFromImage(LinkRecords& r);

// The cube-root table sent to the sensor after a calibration:
// entry i = trunc(1000 * pow(16 i, 1/3)).
void BuildCubeRootTable(LinkRecords& r);

// Word k of a 36-byte frame buffer, high byte first.
inline Word FrameWord(const FrameBuffer& f, int k) {
    return static_cast<Word>(f[static_cast<std::size_t>(2 * k)] << 8 |
                             f[static_cast<std::size_t>(2 * k + 1)]);
}

}  // namespace varnek
