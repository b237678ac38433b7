// Frame bytes of every command, decoding, and the moves between image, settings and CTT.
#include <gtest/gtest.h>

#include <vector>

#include "core/ParameterImage.h"

namespace varnek {
namespace {

// Copies the first n entries of TxFrame as ints so they compare directly with the output of Words;
// the default n covers the whole frame.
std::vector<int> TxBytes(const LinkRecords& r, int n = kFrameBytes) {
    return {r.TxFrame.begin(), r.TxFrame.begin() + n};
}

// Splits each 16-bit word into its high byte and then its low byte, the order the frames use; for
// example 1034 gives 4 and 10.
std::vector<int> Words(std::initializer_list<int> words) {
    std::vector<int> out;
    for (int w : words) {
        out.push_back((w >> 8) & 0xFF);
        out.push_back(w & 0xFF);
    }
    return out;
}

class CodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitWorkingWords(r);
        // Image word k holds 1000 + k for words 0..105, so any payload word shows which image word
        // it came from: 1034 can only be image word 34.
        for (int k = 0; k < 106; ++k) r.image[k] = static_cast<Word>(1000 + k);
    }
    LinkRecords r;
};

// The words at 222..227 must have these values right after InitWorkingWords, before any frame is
// built or decoded.
TEST_F(CodecTest, WorkingWordsAreFixed) {
    EXPECT_EQ(r.image[222], 0);
    EXPECT_EQ(r.image[223], 106);
    EXPECT_EQ(r.image[224], 18);
    EXPECT_EQ(r.image[225], 16);
    EXPECT_EQ(r.image[226], 85);
    EXPECT_EQ(r.image[227], 1);
}

// Commands whose payload is image words 0..15.
TEST_F(CodecTest, ImagePayloadCommands) {
    // 99 is not one of the named commands and must still get the same payload: 85, the command,
    // and image words 0..15. The extra arguments 7, 8 and 9 must not show up anywhere in the
    // frame.
    for (int cmd : {int{CmdSendHeader}, int{CmdGetHeader}, int{CmdGetData}, int{CmdSaveEeprom}, int{CmdGetId}, int{CmdLoadEeprom},
                    int{CmdGetCF}, int{CmdGetOffset}, 99}) {
        BuildFrame(r, static_cast<Word>(cmd), 7, 8, 9);
        std::vector<int> expected = Words({85, cmd});
        for (int k = 0; k < 16; ++k) {
            auto w = Words({1000 + k});
            expected.insert(expected.end(), w.begin(), w.end());
        }
        EXPECT_EQ(TxBytes(r), expected) << "command " << cmd;
    }
}

TEST_F(CodecTest, SendRowCarriesRowIndexAndSixImageWords) {
    BuildFrame(r, CmdSendRow, 3);
    // Row 3 starts at image word 16 + 6·3 = 34, the same row layout that SettingsAndImageRoundTrip
    // checks, so the frame carries words 1034..1039.
    EXPECT_EQ(TxBytes(r, 18), Words({85, 2, 3, 1034, 1035, 1036, 1037, 1038, 1039}));
}

TEST_F(CodecTest, TxFrameIsNotClearedBetweenFrames) {
    // GetRow overwrites only frame words 0..2, so word 3 still holds 1001 from this header frame,
    // and so does word 3 after TrigRec and TableStart.
    BuildFrame(r, CmdGetHeader);  // fills words 2..17
    BuildFrame(r, CmdGetRow, 14);
    auto expected = Words({85, 4, 14, 1001, 1002});
    EXPECT_EQ(TxBytes(r, 10), expected);
    BuildFrame(r, CmdTrigRec, 1);
    EXPECT_EQ(TxBytes(r, 8), Words({85, 50, 1, 1001}));
    BuildFrame(r, CmdSetBaudrate, 4);
    EXPECT_EQ(TxBytes(r, 6), Words({85, 190, 4}));
    BuildFrame(r, CmdTableStart, 0, kCubeRootAddress);
    // 5888 is the value of kCubeRootAddress, sent as the table address.
    EXPECT_EQ(TxBytes(r, 8), Words({85, 180, 5888, 1001}));
}

TEST_F(CodecTest, CalibrationFactorsOffsetsAndTableChunks) {
    r.calibrationFactors = {1024, 930, 1137};
    BuildFrame(r, CmdSendCF);
    EXPECT_EQ(TxBytes(r, 10), Words({85, 30, 1024, 930, 1137}));
    r.offsets = {11, 22, 33};
    BuildFrame(r, CmdSendOffset);
    EXPECT_EQ(TxBytes(r, 10), Words({85, 31, 11, 22, 33}));

    BuildCubeRootTable(r);
    // Arguments are start index 252, address 5888 + 252 = 6140 and count 4, so the frame carries
    // table entries 252..255, and the last of them is 15979.
    BuildFrame(r, CmdTableWrite, 252, 5888 + 252, 4);
    EXPECT_EQ(TxBytes(r, 16), Words({85, 182, 6140, 4, r.CubeRootTable[252], r.CubeRootTable[253],
                                     r.CubeRootTable[254], 15979}));
    BuildFrame(r, CmdTableWrite, 0, 5888, 14);
    // Only the first 14 bytes are compared: four header words and table entries 0..2.
    EXPECT_EQ(TxBytes(r, 14), Words({85, 182, 5888, 14, 0, 2519, 3174}));
}

TEST_F(CodecTest, CubeRootTableTruncatesBelowPerfectCubes) {
    BuildCubeRootTable(r);
    EXPECT_EQ(r.CubeRootTable[0], 0);
    EXPECT_EQ(r.CubeRootTable[1], 2519);
    EXPECT_EQ(r.CubeRootTable[2], 3174);
    EXPECT_EQ(r.CubeRootTable[3], 3634);
    EXPECT_EQ(r.CubeRootTable[4], 3999);  // 64^(1/3) with the exponent just below 1/3
    EXPECT_EQ(r.CubeRootTable[255], 15979);
}

TEST_F(CodecTest, DataFrameAfterDecodedAnswerCarriesTheAnswer) {
    auto answer = Words({170, 3, 500, 0, 4, 1, 10, 0, 20, 1});
    // DecodeAnswer must store the answer where image words 0 and 1 are read, so the later GetData
    // frame carries 170 and 3 instead of 1000 and 1001.
    std::copy(answer.begin(), answer.end(), r.RxFrame.begin());
    DecodeAnswer(r);
    BuildFrame(r, CmdGetData);
    EXPECT_EQ(TxBytes(r, 8), Words({85, 5, 170, 3}));
}

// Frame words: 0 goes to image word 204, 2 to Red, 3 to Green, 8 to ColorNo, 12 to Temp, 13 to
// GroupNo, 14 to TriggerState, 15 to DeltaC and 16 and 17 to the extras. Only DeltaC is read as
// signed, so 0xFFFF gives -1 there but 65535 for Green, and 0x8000 stays 32768.
TEST_F(CodecTest, DecodeTakesBytesUnsignedAndDeltaCSigned) {
    std::vector<int> frame = Words({170, 5, 258, 0xFFFF, 3, 4, 5, 6, 255, 7, 8, 9, 35, 2, 1, 0xFFFF, 0x8000, 42});
    std::copy(frame.begin(), frame.end(), r.RxFrame.begin());
    DecodeLiveFrame(r);
    EXPECT_EQ(r.image[204], 170);
    CopyLiveData(r);
    EXPECT_EQ(r.live.Red, 258);
    EXPECT_EQ(r.live.Green, 65535);
    EXPECT_EQ(r.live.ColorNo, 255);
    EXPECT_EQ(r.live.Temp, 35);
    EXPECT_EQ(r.live.GroupNo, 2);
    EXPECT_EQ(r.live.TriggerState, 1);
    EXPECT_EQ(r.live.DeltaC, -1);
    EXPECT_EQ(r.live.LiveExtra1, 0x8000);
    EXPECT_EQ(r.live.LiveExtra2, 42);
    // The live decode leaves the header block alone.
    EXPECT_EQ(r.image[0], 1000);
}

TEST_F(CodecTest, StoreAnswerRules) {
    struct Case {
        const char* name;
        std::vector<int> answer;
        bool settingsChange;
        bool row2Changes;
    };
    // Only answers whose first word is 170 are stored. Command 3 fills the settings, with MaxcolNo
    // 20 cut to 15. Command 4 fills the row its third word names, here row 2 with group 6, and
    // ignores row 15. Command 5 stores nothing.
    const Case cases[] = {
        {"header", Words({170, 3, 1, 2, 3, 4, 5, 6, 20, 8, 9, 10, 11, 12, 13, 14, 15, 16}), true, false},
        {"header with wrong first word", Words({171, 3, 1, 2, 3}), false, false},
        {"row 2", Words({170, 4, 2, 11, 12, 13, 14, 15, 6}), false, true},
        {"row 15 ignored", Words({170, 4, 15, 11, 12, 13, 14, 15, 6}), false, false},
        {"other command stores nothing", Words({170, 5, 2, 11, 12}), false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from new records, so nothing stored by one case can make a later case
        // pass.
        LinkRecords fresh;
        InitWorkingWords(fresh);
        std::copy(c.answer.begin(), c.answer.end(), fresh.RxFrame.begin());
        DecodeAnswer(fresh);
        StoreAnswer(fresh);
        // A settings change is detected as any difference from a default-built SensorSettings.
        EXPECT_EQ(fresh.settings != SensorSettings{}, c.settingsChange) << c.name;
        EXPECT_EQ(fresh.ctt.CttValues[2][0] == 11, c.row2Changes) << c.name;
        if (c.settingsChange) {
            EXPECT_EQ(fresh.settings[MaxcolNo], 15) << "MaxcolNo 20 is limited";
            EXPECT_EQ(fresh.settings[Reserved15], 16);
        }
        if (c.row2Changes) EXPECT_EQ(fresh.ctt.CttGroups[2], 6);
    }
}

TEST_F(CodecTest, SettingsAndImageRoundTrip) {
    for (int k = 0; k < 16; ++k) r.settings[k] = static_cast<Word>(100 + k);
    r.settings[MaxcolNo] = 7;
    r.settings[Reserved15] = 0xBEEF;
    for (int row = 0; row < 15; ++row) {
        for (int k = 0; k < 5; ++k) r.ctt.CttValues[row][k] = static_cast<Word>(row * 10 + k);
        r.ctt.CttGroups[row] = static_cast<Word>(row % 4);
    }
    // Row r takes image words 16 + 6r to 20 + 6r, with its group at 21 + 6r. Row 3, value 4 is
    // 3·10 + 4 = 34 at word 38, and its group 3 % 4 = 3 is at word 39.
    ImageFromSettings(r);
    EXPECT_EQ(r.image[16 + 6 * 3 + 4], 34);  // row 3, w4
    EXPECT_EQ(r.image[21 + 6 * 3], 3);       // row 3, group
    // The records are built from the image alone, so matching settings and table prove that the
    // round trip loses nothing.
    LinkRecords back;
    back.image = r.image;
    SettingsFromImage(back);
    EXPECT_EQ(back.settings, r.settings);
    EXPECT_EQ(back.ctt, r.ctt);

    // Image word 6 feeds MaxcolNo, and a value of 20 read from the image is cut to 15, just as it
    // is when an answer is stored.
    back.image[6] = 20;
    SettingsFromImage(back);
    EXPECT_EQ(back.settings[MaxcolNo], 15);
}

}  // namespace
}  // namespace varnek
