/*
 * Moves 16-bit words between the link's word image, its transmit and receive frames, and the
 * sensor settings, CTT table and live values. BuildFrame packs a command frame into TxFrame
 * big-endian. DecodeAnswer and DecodeLiveFrame copy received words into the image, an answer at
 * its start and a live frame at kDataFrame. StoreAnswer and CopyLiveData then carry those words
 * into settings, the CTT rows and the live values. ImageFromSettings and SettingsFromImage are the
 * two directions of one fixed layout: header words first, then each CTT row's values followed by
 * its group.
 */
#include "core/ParameterImage.h"

#include <algorithm>
#include <cmath>

namespace varnek {
namespace {

// High byte first: 0x1234 becomes bytes 0x12 then 0x34.
void PutWord(FrameBuffer& f, int k, Word w) {
    f[static_cast<std::size_t>(2 * k)] = static_cast<std::uint8_t>(w >> 8);
    f[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>(w & 0xFF);
}

// Words per frame as held in the image, never more than the 36 bytes a frame occupies.
int DecodedWords(const LinkRecords& r) {
    // A negative count gives 0, and one above kFrameWordCount gives kFrameWordCount.
    return std::clamp(r.frameWords(), 0, kFrameWordCount);
}

// Applied each time settings are loaded from an answer or from the image, so MaxcolNo never
// exceeds the number of CTT rows.
void LimitMaxcolNo(SensorSettings& s) {
    if (s[MaxcolNo] > kCttRows) s[MaxcolNo] = kCttRows;
}

}  // namespace

void InitWorkingWords(LinkRecords& r) {
    r.image[image::kLinkOk] = 0;
    r.image[image::kParamWordCount] = kParamWords;
    r.image[image::kFrameWords] = kFrameWordCount;
    r.image[image::kHeaderWordCount] = kHeaderWords;
    r.image[image::kFrameHeader] = kFrameHeaderValue;
    r.image[image::kCurrentCommand] = CmdSendHeader;
}

void BuildFrame(LinkRecords& r, Word command, Word start, Word value, Word count) {
    FrameBuffer& f = r.TxFrame;
    PutWord(f, 0, r.image[image::kFrameHeader]);
    PutWord(f, 1, command);
    switch (command) {
        case CmdSendRow: {
            PutWord(f, 2, start);
            // Row indices above 14 would read past the CTT block; the image is large enough
            // for any index up to 35, beyond that the words are taken as 0.
            for (int j = 0; j < kCttWordsPerRow; ++j) {
                const int w = image::kCttBlock + kCttWordsPerRow * start + j;
                PutWord(f, 3 + j, w < kImageWords ? r.image[static_cast<std::size_t>(w)] : 0);
            }
            break;
        }
        case CmdGetRow:
        case CmdTrigRec:
        case CmdSetBaudrate:
            PutWord(f, 2, start);
            break;
        case CmdSendCF:
            for (int j = 0; j < 3; ++j) PutWord(f, 2 + j, r.calibrationFactors[static_cast<std::size_t>(j)]);
            break;
        case CmdSendOffset:
            for (int j = 0; j < 3; ++j) PutWord(f, 2 + j, r.offsets[static_cast<std::size_t>(j)]);
            break;
        case CmdTableStart:
            PutWord(f, 2, value);
            break;
        case CmdTableWrite: {
            PutWord(f, 2, value);
            PutWord(f, 3, count);
            // A frame has room for 14 entries after the address and count words.
            const int n = std::min<int>(count, kFrameWordCount - 4);
            for (int j = 0; j < n; ++j) {
                const int e = start + j;
                // Entries past the end of the table are sent as 0.
                PutWord(f, 4 + j, e < kCubeRootEntries ? r.CubeRootTable[static_cast<std::size_t>(e)] : 0);
            }
            break;
        }
        default:
            // Every other command carries the first kHeaderWords image words, which hold the
            // settings after ImageFromSettings.
            for (int j = 0; j < kHeaderWords; ++j) PutWord(f, 2 + j, r.image[static_cast<std::size_t>(j)]);
            break;
    }
}

void DecodeAnswer(LinkRecords& r) {
    const int n = DecodedWords(r);
    for (int i = 0; i < n; ++i) r.image[static_cast<std::size_t>(i)] = FrameWord(r.RxFrame, i);
}

void DecodeLiveFrame(LinkRecords& r) {
    const int n = DecodedWords(r);
    for (int i = 0; i < n; ++i)
        r.image[static_cast<std::size_t>(image::kDataFrame + i)] = FrameWord(r.RxFrame, i);
}

void StoreAnswer(LinkRecords& r) {
    const auto& img = r.image;
    // Word 0 must be the answer header and word 1 names the command; any other answer changes
    // nothing.
    if (img[0] != kAnswerHeader) return;
    if (img[1] == CmdGetHeader) {
        for (int k = 0; k < kHeaderWords; ++k) r.settings[k] = img[static_cast<std::size_t>(k + 2)];
        LimitMaxcolNo(r.settings);
    } else if (img[1] == CmdGetRow) {
        const Word row = img[2];
        // A row number outside the table is dropped without storing anything.
        if (row >= kCttRows) return;
        for (int k = 0; k < kCttValuesPerRow; ++k) r.ctt.CttValues[row][static_cast<std::size_t>(k)] = img[static_cast<std::size_t>(3 + k)];
        r.ctt.CttGroups[row] = img[8];
    }
}

std::array<bool, 4> OutputBits(Word colorNo) {
    std::array<bool, 4> on{};
    int c = colorNo;
    // Splits colorNo into bits from 8 down to 1. 5 sets on[2] and on[0]. A value of 15 or more
    // sets all four bits, because each weight is only ever subtracted once.
    for (int bit = 3; bit >= 1; --bit) {
        const int weight = 1 << bit;
        on[static_cast<std::size_t>(bit)] = c >= weight;
        if (c >= weight) c -= weight;
    }
    on[0] = c >= 1;
    return on;
}

void CopyLiveData(LinkRecords& r) {
    // Offsets are taken from kDataFrame; live words 0 and 1 are not copied.
    const auto w = [&](int k) { return r.image[static_cast<std::size_t>(image::kDataFrame + k)]; };
    LiveData& d = r.live;
    d.Red = w(2);
    d.Green = w(3);
    d.Blue = w(4);
    d.X = w(5);
    d.Y = w(6);
    d.Int = w(7);
    d.ColorNo = w(8);
    d.RawRed = w(9);
    d.RawGreen = w(10);
    d.RawBlue = w(11);
    d.Temp = w(12);
    d.GroupNo = w(13);
    d.TriggerState = w(14);
    // Reinterprets the word as signed, so 0xFFFF gives -1.
    d.DeltaC = static_cast<std::int16_t>(w(15));
    d.LiveExtra1 = w(16);
    d.LiveExtra2 = w(17);
}

void ImageFromSettings(LinkRecords& r) {
    for (int k = 0; k < kHeaderWords; ++k) r.image[static_cast<std::size_t>(k)] = r.settings[k];
    for (int row = 0; row < kCttRows; ++row) {
        const auto base = static_cast<std::size_t>(image::kCttBlock + kCttWordsPerRow * row);
        for (int k = 0; k < kCttValuesPerRow; ++k) r.image[base + static_cast<std::size_t>(k)] = r.ctt.CttValues[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)];
        r.image[base + kCttValuesPerRow] = r.ctt.CttGroups[static_cast<std::size_t>(row)];
    }
}

// The reverse of ImageFromSettings, except that MaxcolNo is then capped in the settings while the
// image keeps the received value.
void SettingsFromImage(LinkRecords& r) {
    for (int k = 0; k < kHeaderWords; ++k) r.settings[k] = r.image[static_cast<std::size_t>(k)];
    for (int row = 0; row < kCttRows; ++row) {
        const auto base = static_cast<std::size_t>(image::kCttBlock + kCttWordsPerRow * row);
        for (int k = 0; k < kCttValuesPerRow; ++k) r.ctt.CttValues[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)] = r.image[base + static_cast<std::size_t>(k)];
        r.ctt.CttGroups[static_cast<std::size_t>(row)] = r.image[base + kCttValuesPerRow];
    }
    LimitMaxcolNo(r.settings);
}

void BuildCubeRootTable(LinkRecords& r) {
    const double third = 1.0 / 3.0;
    // Entry i is 1000 times the cube root of 16·i, truncated toward zero. For example, i = 1 gives
    // about 2519.8, which is stored as 2519.
    for (int i = 0; i < kCubeRootEntries; ++i)
        r.CubeRootTable[static_cast<std::size_t>(i)] = static_cast<Word>(1000.0 * std::pow(16.0 * i, third));
}

}  // namespace varnek
