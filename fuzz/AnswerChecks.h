// What a decoded sensor answer must have done to the records, given the answer's bytes and the
// records before: shared by the codec target and the exchange target.
#pragma once

#include <QByteArray>

#include "FuzzSupport.h"
#include "core/ParameterImage.h"

namespace varnek::fuzz {

// Word k is read big-endian from bytes 2k and 2k+1, and bytes past the end count as 0, so a short
// answer gives zero words instead of failing. For example, bytes 0x12 0x34 at offset 2k give
// 0x1234.
inline Word AnswerWord(const QByteArray& answer, int k) {
    const auto byte = [&](int i) {
        return i < answer.size() ? static_cast<unsigned>(static_cast<unsigned char>(answer[i]))
                                 : 0u;
    };
    return static_cast<Word>(byte(2 * k) << 8 | byte(2 * k + 1));
}

// Records with every value set, so that a change shows.
inline void FillRecords(LinkRecords& r) {
    InitWorkingWords(r);
    // Image words below image::kLinkOk get 0x1111 times 1 to 15, repeating, so neighbouring words
    // differ. For example, k = 16 gives 0x2222. Words from kLinkOk on keep what InitWorkingWords
    // set.
    for (int k = 0; k < kImageWords; ++k)
        if (k < image::kLinkOk)
            r.image[static_cast<std::size_t>(k)] = static_cast<Word>(0x1111 * (k % 15 + 1));
    for (int k = 0; k < kHeaderWords; ++k) r.settings[k] = static_cast<Word>(100 + k);
    r.settings[MaxcolNo] = 9;
    for (int row = 0; row < kCttRows; ++row) {
        for (int k = 0; k < kCttValuesPerRow; ++k)
            r.ctt.CttValues[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)] =
                static_cast<Word>(1000 * row + k);
        // Group numbers cycle through 0 to 3.
        r.ctt.CttGroups[static_cast<std::size_t>(row)] = static_cast<Word>(row % 4);
    }
    r.live.Red = 4242;
    r.live.DeltaC = -7;
}

// The image words outside [first, first + 18) and the working words are as before.
inline void CheckImageElsewhere(const LinkRecords& before, const LinkRecords& after, int first) {
    for (int k = 0; k < kImageWords; ++k) {
        // This skips only the kFrameWordCount words that start at `first`.
        if (k >= first && k < first + kFrameWordCount) continue;
        FUZZ_CHECK(
            after.image[static_cast<std::size_t>(k)] == before.image[static_cast<std::size_t>(k)],
            "image word %d changed (%u -> %u)", k,
            unsigned{before.image[static_cast<std::size_t>(k)]},
            unsigned{after.image[static_cast<std::size_t>(k)]});
    }
}

// After DecodeAnswer and StoreAnswer of `answer`.
inline void CheckStoredAnswer(const LinkRecords& before, const LinkRecords& after,
                              const QByteArray& answer) {
    // The whole frame lands in image words 0 to kFrameWordCount - 1, whatever kind of answer it
    // is.
    for (int k = 0; k < kFrameWordCount; ++k)
        FUZZ_CHECK(after.image[static_cast<std::size_t>(k)] == AnswerWord(answer, k),
                   "image word %d", k);
    CheckImageElsewhere(before, after, 0);
    // The expected records start as they were before. Only a header answer, or a row answer whose
    // row is below kCttRows, changes them. Any other answer must leave the settings and the teach
    // table as they were.
    SensorSettings settings = before.settings;
    Ctt ctt = before.ctt;
    if (AnswerWord(answer, 0) == kAnswerHeader && AnswerWord(answer, 1) == CmdGetHeader) {
        for (int k = 0; k < kHeaderWords; ++k) settings[k] = AnswerWord(answer, k + 2);
        // A stored MaxcolNo above kCttRows is expected to be cut down to kCttRows.
        if (settings[MaxcolNo] > kCttRows) settings[MaxcolNo] = kCttRows;
    } else if (AnswerWord(answer, 0) == kAnswerHeader && AnswerWord(answer, 1) == CmdGetRow &&
               AnswerWord(answer, 2) < kCttRows) {
        const auto row = static_cast<std::size_t>(AnswerWord(answer, 2));
        for (int k = 0; k < kCttValuesPerRow; ++k)
            ctt.CttValues[row][static_cast<std::size_t>(k)] = AnswerWord(answer, 3 + k);
        ctt.CttGroups[row] = AnswerWord(answer, 8);
    }
    FUZZ_CHECK(after.settings == settings, "the settings are not what the answer says");
    FUZZ_CHECK(after.ctt == ctt, "the teach table is not what the answer says");
    FUZZ_CHECK(after.settings[MaxcolNo] <= kCttRows, "MaxcolNo %u",
               unsigned{after.settings[MaxcolNo]});
}

// After DecodeLiveFrame and CopyLiveData of `answer`.
inline void CheckLiveAnswer(const LinkRecords& before, const LinkRecords& after,
                            const QByteArray& answer) {
    // A live answer lands at image::kDataFrame, not at word 0.
    for (int k = 0; k < kFrameWordCount; ++k)
        FUZZ_CHECK(
            after.image[static_cast<std::size_t>(image::kDataFrame + k)] == AnswerWord(answer, k),
            "data frame word %d", k);
    CheckImageElsewhere(before, after, image::kDataFrame);
    const LiveData& d = after.live;
    const Word fields[] = {d.Red,  d.Green,   d.Blue,        d.X,        d.Y,
                           d.Int,  d.ColorNo, d.RawRed,      d.RawGreen, d.RawBlue,
                           d.Temp, d.GroupNo, d.TriggerState};
    // The 13 fields follow words 0 and 1 in the order listed, so field k must equal answer word k
    // + 2.
    for (int k = 0; k < 13; ++k)
        FUZZ_CHECK(fields[k] == AnswerWord(answer, k + 2), "live field %d", k);
    const int deltaC = d.DeltaC;
    // Word 15 is read as a 16-bit two's-complement number. For example, 0xFFF9 gives -7, which is
    // 0xFFF9 - 0x10000.
    const int word = AnswerWord(answer, 15);
    FUZZ_CHECK(deltaC == (word < 0x8000 ? word : word - 0x10000), "delta C %d from %d", deltaC,
               word);
    FUZZ_CHECK(d.LiveExtra1 == AnswerWord(answer, 16) && d.LiveExtra2 == AnswerWord(answer, 17),
               "extra words");
    // A data frame may touch only the image and the live data, never the settings or the teach
    // table.
    FUZZ_CHECK(after.settings == before.settings && after.ctt == before.ctt,
               "a data frame changed the settings");
}

}  // namespace varnek::fuzz
