// The simulated sensor's model: answers of every command family, the memory they change, the
// scripted faults, the record of requests and the plausibility of the measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/SensorModel.h"

namespace varnek::sim {
namespace {

// Supplies the phase shifts in the drift checks: green lags red by a third of a period and blue by
// two thirds, which is where the expected values 2π/3 and 4π/3 come from.
constexpr double kPi = std::numbers::pi;

// Lets the expectations compare whole frames as word lists instead of raw bytes.
FrameWords words(const QByteArray& bytes) {
    return toWords(bytes);
}

// Answer bytes of one request, without faults in play.
QByteArray ask(SensorModel& m, const QByteArray& req) {
    // Drops the delay and disconnect parts of the Answer, so tests that use it look only at the
    // bytes that would go on the wire.
    return m.respond(req).bytes;
}

// Builds the expected echo by replacing word 0 of the request with the answer header, so a request
// starting 00 55 is expected back starting 00 aa with every other byte unchanged. The request is
// taken by value, so the caller's copy stays intact.
QByteArray echoOf(QByteArray req) {
    putWord(req, 0, kAnswerHeader);
    return req;
}

// Literal bytes, so that a byte-order slip in the word helpers the tests share with the model
// cannot cancel itself out.
TEST(SimModel, WordsTravelHighByteFirst) {
    SensorModel m;
    // Header 0x0055, command word 2, row index 3, then the row's first two words. Padding to 36
    // bytes makes the full 18-word frame the model needs before it acts on a request.
    QByteArray row = QByteArray::fromHex("0055 0002 0003 0102 7f00");
    row.append(36 - row.size(), '\0');
    m.respond(row);
    EXPECT_EQ(m.ram().rows[3][0], 0x0102);
    EXPECT_EQ(m.ram().rows[3][1], 0x7F00);

    m.setCalibrationFactors({1024, 930, 1137});
    m.setOffsets({21, 22, 0x1234});
    // An all-zero frame with header 0x0055 and command word 32 asks for the calibration factors
    // and offsets, as the expected answer's second word shows.
    QByteArray cfAsk(36, '\0');
    cfAsk[1] = 0x55;
    cfAsk[3] = 32;
    const QByteArray a = m.respond(cfAsk).bytes;
    // Worked bytes: 1024 = 04 00, 930 = 03 a2, 1137 = 04 71, 21 = 00 15, 22 = 00 16, and 0x1234
    // goes out as 12 34, high byte first in each word.
    EXPECT_EQ(a.left(16).toHex(' '), QByteArray("00 aa 00 20 04 00 03 a2 04 71 00 15 00 16 12 34"));

    // Delta C -1 is 0xFF 0xFF.
    ParameterSet p = m.ram();
    // With no active rows, best hit finds nothing and reports delta C -1. Word 15 of the data
    // answer sits at bytes 30 and 31.
    p[Setting::Evalmode] = static_cast<Word>(Evaluation::BestHit);
    p[Setting::MaxcolNo] = 0;
    m.setRam(p);
    const QByteArray d = m.respond(request(Command::CmdGetData)).bytes;
    EXPECT_EQ(d.mid(30, 2), QByteArray("\xFF\xFF"));
}

// Covers echo commands whose payload the model refuses: a row index past the table, and a baud
// index that is not a rate. Each must still be answered with the request's own words.
TEST(SimModel, EchoCommandsAnswerWithHeader170AndTheReceivedWords) {
    const struct {
        const char* name;
        QByteArray request;
    } cases[] = {
        {"SendHeader",
         request(Command::CmdSendHeader, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"SendRow", request(Command::CmdSendRow, {3, 100, 200, 30, 400, 50, 7, 99, 98})},
        {"SendRow beyond the table", request(Command::CmdSendRow, {15, 1, 2, 3, 4, 5, 6})},
        {"SaveEeprom", request(Command::CmdSaveEeprom, {0xAA00, 1})},
        {"LoadEeprom", request(Command::CmdLoadEeprom, {0xAA00, 2})},
        {"SendCF", request(Command::CmdSendCF, {1000, 930, 1137})},
        {"SendOffset", request(Command::CmdSendOffset, {11, 12, 13})},
        {"TableStart", request(Command::CmdTableStart, {kCubeRootAddress})},
        {"TableWrite", request(Command::CmdTableWrite,
                               {5888 + 14, 14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
        {"SetBaudrate", request(Command::CmdSetBaudrate, {3})},
        {"SetBaudrate out of range", request(Command::CmdSetBaudrate, {9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case keeps earlier requests from changing later answers.
        SensorModel m;
        EXPECT_EQ(ask(m, c.request), echoOf(c.request));
    }
}

TEST(SimModel, HeaderAndRowsAreStoredInRamAndReadBack) {
    SensorModel m;
    const QByteArray header = request(Command::CmdSendHeader,
                                      {900, 1, 2, 1, 4, 5, 20, 1, 2, 0, 3, 11, 12, 1, 14, 0xBEEF});
    ask(m, header);
    ASSERT_EQ(m.ram().header[15], 0xBEEF);
    EXPECT_EQ(m.ram()[Setting::MaxcolNo], 20);  // stored as sent; limiting is the program's job

    const QByteArray got = ask(m, request(Command::CmdGetHeader));
    // The GetHeader answer is the stored header moved to words 2..17. Only words 0 and 1 differ
    // from the sent SendHeader frame.
    FrameWords expected = words(header);
    expected[0] = kAnswerHeader;
    expected[1] = code(Command::CmdGetHeader);
    EXPECT_EQ(words(got), expected);

    // Row 14 is the last stored row, since row 15 is refused just below.
    ask(m, request(Command::CmdSendRow, {14, 1000, 2000, 30, 1500, 40, 9}));
    EXPECT_EQ(m.ram().rows[14], (TeachRow{1000, 2000, 30, 1500, 40, 9}));
    // Answer layout: header 170, GetRow code 4, the row index, then the six row words. Words that
    // are not listed compare as zero.
    EXPECT_EQ(words(ask(m, request(Command::CmdGetRow, {14}))),
              (FrameWords{170, 4, 14, 1000, 2000, 30, 1500, 40, 9}));

    // Row 15 does not exist: nothing stored, read as zeros.
    const ParameterSet before = m.ram();
    ask(m, request(Command::CmdSendRow, {15, 7, 7, 7, 7, 7, 7}));
    // Comparing the whole ParameterSet shows that no header word or other row moved either.
    EXPECT_EQ(m.ram(), before);
    EXPECT_EQ(words(ask(m, request(Command::CmdGetRow, {15}))), (FrameWords{170, 4, 15}));
}

TEST(SimModel, UnknownCommandAnswersLikeGetHeaderWithItsOwnCode) {
    SensorModel m;
    const FrameWords a = words(ask(m, request(77)));
    EXPECT_EQ(a[0], kAnswerHeader);
    EXPECT_EQ(a[1], 77);
    // The 16 header words follow the unknown command's code, exactly as in a GetHeader answer.
    for (int k = 0; k < kSettingWords; ++k)
        EXPECT_EQ(a[static_cast<std::size_t>(2 + k)], m.ram().header[static_cast<std::size_t>(k)]);
}

TEST(SimModel, IdentificationIs36BytesOfZeroPaddedText) {
    SensorModel m;
    // The default identification text, padded with zero bytes to one 36-byte frame.
    QByteArray expected("VARNEK-SIM CS-1 V1.0 SN 000001");
    expected.append(36 - expected.size(), '\0');
    EXPECT_EQ(ask(m, request(Command::CmdGetId)), expected);

    // The first 36 characters fill the frame exactly, so the rest is cut off and no padding is
    // added.
    m.setIdText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-too-long");
    EXPECT_EQ(ask(m, request(Command::CmdGetId)),
              QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
}

TEST(SimModel, EepromSaveAndLoadRoundTripTheWholeParameterSet) {
    SensorModel m;
    ask(m,
        request(Command::CmdSendHeader, {1, 0, 2, 1, 4, 5, 6, 1, 0, 0, 2, 11, 12, 1, 14, 0x1234}));
    // Every row gets distinct values, with its index in the last word, so a row saved or loaded
    // into the wrong place shows up.
    for (Word r = 0; r < kTeachRows; ++r)
        ask(m, request(Command::CmdSendRow, {r, Word(r * 10), Word(r * 10 + 1), 2, 3, 4, r}));
    const ParameterSet taught = m.ram();
    // Guards the test's premise: if RAM already matched the EEPROM, the save could not be
    // observed.
    ASSERT_NE(taught, m.eeprom());

    ask(m, request(Command::CmdSaveEeprom));
    EXPECT_EQ(m.eeprom(), taught);

    ask(m, request(Command::CmdSendHeader, {}));  // RAM header now all zero
    // A SendRow carrying only the index leaves that row's six words zero, so RAM now differs from
    // what was taught in both header and rows.
    ask(m, request(Command::CmdSendRow, {4}));
    ASSERT_NE(m.ram(), taught);
    ask(m, request(Command::CmdLoadEeprom));
    EXPECT_EQ(m.ram(), taught);
}

TEST(SimModel, BaudRateChangesAfterTheEchoAndSurvivesRestartOnlyWhenSaved) {
    SensorModel m;
    // The default baud index is 1, which is also what the default EEPROM holds, as the restart
    // below shows.
    ASSERT_EQ(m.baudIndex(), 1);
    ask(m, request(Command::CmdSetBaudrate, {4}));
    EXPECT_EQ(m.baudIndex(), 4);
    ask(m, request(Command::CmdSetBaudrate, {5}));  // not a rate: unchanged
    EXPECT_EQ(m.baudIndex(), 4);

    // restart reloads the baud index from the EEPROM, so an unsaved change is lost.
    m.restart();  // not saved: back to the EEPROM's rate
    EXPECT_EQ(m.baudIndex(), 1);

    // Index 0 is accepted, so it counts as a rate.
    ask(m, request(Command::CmdSetBaudrate, {0}));
    ask(m, request(Command::CmdSaveEeprom));
    m.restart();
    EXPECT_EQ(m.baudIndex(), 0);
}

TEST(SimModel, CalibrationFactorsOffsetsAndCubeRootTable) {
    SensorModel m;
    ask(m, request(Command::CmdSendCF, {1000, 930, 1137}));
    ask(m, request(Command::CmdSendOffset, {21, 22, 23}));
    // GetCF (code 32) answers the three factors followed by the three offsets.
    EXPECT_EQ(words(ask(m, request(Command::CmdGetCF))),
              (FrameWords{170, 32, 1000, 930, 1137, 21, 22, 23}));

    // Measuring the offsets stores them and answers them: small dark readings.
    const FrameWords o = words(ask(m, request(Command::CmdGetOffset)));
    EXPECT_EQ(o[0], 170);
    EXPECT_EQ(o[1], 35);
    for (int c = 0; c < 3; ++c) {
        const int dark = m.darkLevels()[static_cast<std::size_t>(c)];
        EXPECT_NEAR(o[static_cast<std::size_t>(2 + c)], dark, 3);
        EXPECT_EQ(o[static_cast<std::size_t>(2 + c)], m.offsets()[static_cast<std::size_t>(c)]);
    }

    // The 19 chunks of a table upload, the last one short, land in order.
    ask(m, request(Command::CmdTableStart, {kCubeRootAddress}));
    // 18 full chunks of 14 words plus a last chunk of 4 make 18 × 14 + 4 = 256 entries. Entry i is
    // written as 10000 + i, so any chunk placed at the wrong address breaks the check.
    for (int b = 0; b < 19; ++b) {
        const int count = b == 18 ? 4 : 14;
        QByteArray req =
            request(Command::CmdTableWrite, {Word(kCubeRootAddress + 14 * b), Word(count)});
        // Payload words start at word 4, after header, command, target address and count.
        for (int j = 0; j < count; ++j) putWord(req, 4 + j, Word(10000 + 14 * b + j));
        ask(m, req);
    }
    for (int i = 0; i < kCubeRootEntries; ++i)
        ASSERT_EQ(m.cubeRootTable()[static_cast<std::size_t>(i)], 10000 + i) << i;

    // Entries beyond the table's end are not stored anywhere.
    ask(m, request(Command::CmdTableWrite, {Word(kCubeRootAddress + 254), 4, 1, 2, 3, 4}));
    EXPECT_EQ(m.cubeRootTable()[254], 1);
    EXPECT_EQ(m.cubeRootTable()[255], 2);
}

TEST(SimModel, RequestsWithoutAnswer) {
    SensorModel m;
    m.pushFault({FaultKind::WrongHeader});
    QByteArray wrongHeader = request(Command::CmdGetId);
    // The request carries the answer header 170 instead of 85, so the sensor does not answer it.
    putWord(wrongHeader, 0, 170);
    EXPECT_TRUE(ask(m, wrongHeader).isEmpty());
    // A 35-byte request is one byte short of a frame and gets no answer either.
    EXPECT_TRUE(ask(m, request(Command::CmdGetId).left(35)).isEmpty());

    EXPECT_TRUE(ask(m, request(Command::CmdTrigRec, {1})).isEmpty());
    EXPECT_TRUE(m.triggeredStreaming());
    EXPECT_TRUE(ask(m, request(Command::CmdTrigRec, {0})).isEmpty());
    EXPECT_FALSE(m.triggeredStreaming());

    // None of them used up the queued fault.
    EXPECT_EQ(m.queuedFaults(), 1);
    // Unanswered and malformed requests are still recorded: wrong header, short frame and two
    // TrigRec frames.
    EXPECT_EQ(m.received().size(), 4);
}

TEST(SimModel, EachFaultKindShapesTheNextAnswer) {
    const QByteArray req = request(Command::CmdSendOffset, {1, 2, 3});
    const QByteArray good = echoOf(req);
    QByteArray wrongHeader = good;
    // WrongHeader puts 85, the request header, where the answer header belongs.
    putWord(wrongHeader, 0, 85);
    QByteArray wrongEcho = good;
    // SendOffset's code is 31: AlterWord on word 1 with mask 31 ^ 32 gives this same frame.
    putWord(wrongEcho, 1, 32);
    QByteArray offsetAltered = good;
    // Word 3 holds the second offset, 2. AlterWord XORs the word with its mask, giving 0x0102.
    putWord(offsetAltered, 3, 2 ^ 0x0100);
    QByteArray lastAltered = good;
    // The last word is zero padding in the echo, so AlterWord's default mask of 1 turns it into 1.
    putWord(lastAltered, 17, 1);

    const struct {
        Fault fault;
        QByteArray bytes;
        int delayMs;
        bool disconnect;
    } cases[] = {
        {{FaultKind::None}, good, 0, false},
        {{FaultKind::NoAnswer}, {}, 0, false},
        {{FaultKind::ShortAnswer}, good.left(35), 0, false},
        {{FaultKind::ShortAnswer, 10}, good.left(10), 0, false},
        {{FaultKind::LongAnswer}, good + QByteArray(4, '\0'), 0, false},
        {{FaultKind::LongAnswer, 72}, good + QByteArray(36, '\0'), 0, false},
        {{FaultKind::WrongHeader}, wrongHeader, 0, false},
        {{FaultKind::WrongEcho}, wrongEcho, 0, false},
        {{FaultKind::Delay}, good, kDefaultDelayMs, false},
        {{FaultKind::Delay, 250}, good, 250, false},
        {{FaultKind::Disconnect}, {}, 0, true},
        {{FaultKind::AlterWord, 3, 0x0100}, offsetAltered, 0, false},
        {{FaultKind::AlterWord, 17}, lastAltered, 0, false},
        {{FaultKind::AlterWord, 1, 31 ^ 32}, wrongEcho, 0, false},
        {{FaultKind::AlterWord, 18}, good, 0, false},  // beyond the answer: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault.kind));
        SCOPED_TRACE(c.fault.param);
        SensorModel m;
        m.pushFault(c.fault);
        const Answer a = m.respond(req);
        EXPECT_EQ(a.bytes, c.bytes);
        EXPECT_EQ(a.delayMs, c.delayMs);
        EXPECT_EQ(a.disconnect, c.disconnect);
        // The request is carried out even when its answer is lost or damaged.
        EXPECT_EQ(m.offsets(), (Rgb{1, 2, 3}));
        // One fault, one answer.
        EXPECT_EQ(m.respond(req).bytes, good);
    }
}

TEST(SimModel, QueuedFaultsGoInOrderAndCommandFaultsPersist) {
    SensorModel m;
    const QByteArray id = request(Command::CmdGetId);
    const QByteArray data = request(Command::CmdGetData);
    m.pushFault({FaultKind::NoAnswer});
    m.pushFault({FaultKind::ShortAnswer, 5});
    m.setFaultForCommand(Command::CmdGetData, {FaultKind::WrongHeader});

    // The persistent command fault is applied to GetData without using up the queued faults.
    EXPECT_EQ(wordAt(m.respond(data).bytes, 0), 85);  // command fault first; queue untouched
    // The queue is served in push order: first NoAnswer, then the 5-byte short answer, then
    // nothing.
    EXPECT_TRUE(m.respond(id).bytes.isEmpty());
    EXPECT_EQ(m.respond(id).bytes.size(), 5);
    EXPECT_EQ(m.respond(id).bytes.size(), 36);
    EXPECT_EQ(wordAt(m.respond(data).bytes, 0), 85);  // still there

    m.setFaultForCommand(Command::CmdGetData, {FaultKind::None});  // clears that command
    EXPECT_EQ(wordAt(m.respond(data).bytes, 0), 170);

    m.setFaultForCommand(Command::CmdGetData, {FaultKind::NoAnswer});
    m.pushFault({FaultKind::NoAnswer});
    // clearFaults removes both the queued fault and the per-command fault.
    m.clearFaults();
    EXPECT_EQ(m.respond(data).bytes.size(), 36);
    EXPECT_EQ(m.respond(id).bytes.size(), 36);
}

TEST(SimModel, ScheduledFaultHitsOnlyTheNthAnswerToItsCommand) {
    SensorModel m;
    const QByteArray data = request(Command::CmdGetData);
    m.scheduleFault(Command::CmdGetData, 3, {FaultKind::NoAnswer});
    m.pushFault({FaultKind::ShortAnswer, 5});

    // This is GetData answer 1. Because the scheduled fault is not due yet, the queued ShortAnswer
    // applies.
    EXPECT_EQ(m.respond(data).bytes.size(), 5);  // the queue serves the other answers
    // Answers to other commands do not advance the count of GetData answers.
    EXPECT_EQ(m.respond(request(Command::CmdGetId)).bytes.size(), 36);  // not counted
    EXPECT_EQ(m.respond(request(Command::CmdTrigRec, {0})).bytes.size(), 0);
    EXPECT_EQ(m.respond(data).bytes.size(), 36);
    // GetData answer 3: the scheduled NoAnswer applies.
    EXPECT_TRUE(m.respond(data).bytes.isEmpty());  // the third
    EXPECT_EQ(m.respond(data).bytes.size(), 36);

    // A persistent command fault wins, and the scheduled one is spent all the same.
    m.scheduleFault(Command::CmdGetData, 1, {FaultKind::NoAnswer});
    m.setFaultForCommand(Command::CmdGetData, {FaultKind::WrongHeader});
    EXPECT_EQ(wordAt(m.respond(data).bytes, 0), 85);
    // A default Fault clears the command fault. The clean answer that follows shows that the
    // scheduled fault for answer 1 was already spent.
    m.setFaultForCommand(Command::CmdGetData, {});
    EXPECT_EQ(m.respond(data).bytes.size(), 36);
}

TEST(SimModel, RecordKeepsEveryRequestWithItsArrivalTime) {
    SensorModel m;
    const double before = SensorModel::now();
    m.respond(request(Command::CmdTrigRec, {0}));
    m.respond(request(Command::CmdGetId));
    const double after = SensorModel::now();
    // An explicit arrival time replaces SensorModel::now() in the record.
    m.respond(request(Command::CmdGetHeader), 1234.5);  // the front end's arrival time wins
    // A 3-byte fragment: recorded, but not a frame.
    m.respond(QByteArray("\x00\x55\x00", 3), 1235.0);
    m.receiveGarbled(request(Command::CmdGetRow), 1236.0);

    const auto& r = m.received();
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[0].bytes, request(Command::CmdTrigRec, {0}));
    // TrigRec's code is 50. word(2) reads its payload word, 0 here.
    EXPECT_EQ(r[0].command(), 50);
    EXPECT_EQ(r[0].word(2), 0);
    EXPECT_GE(r[0].time, before);
    EXPECT_LE(r[0].time, r[1].time);
    EXPECT_LE(r[1].time, after);
    EXPECT_EQ(r[2].time, 1234.5);
    EXPECT_FALSE(r[3].isFrame());
    EXPECT_TRUE(r[4].garbled);
    // Commands the sensor understood, in order.
    EXPECT_EQ(m.receivedCommands(), (QList<Word>{50, 7, 3}));

    m.clearReceived();
    EXPECT_TRUE(m.received().isEmpty());

    // A limited record keeps the latest requests.
    for (Word r = 0; r < 5; ++r) m.respond(request(Command::CmdGetRow, {r}));
    m.setRecordLimit(3);
    m.respond(request(Command::CmdGetRow, {5}));
    // Of the six GetRow requests for rows 0..5, only rows 3, 4 and 5 remain once the limit of 3
    // applies.
    ASSERT_EQ(m.received().size(), 3);
    EXPECT_EQ(m.received().first().word(2), 3);
    EXPECT_EQ(m.received().last().word(2), 5);
}

// ----- measurements -----------------------------------------------------------------------

struct Data {
    // Names the words of a GetData answer: 2..4 calibrated colour, 5..6 coordinates, 7 intensity,
    // 8 colour number, 9..11 raw values, 12 temperature, 13 group, 14 trigger flag, 15 delta C.
    // Word 16 is read directly as the measurement count.
    explicit Data(const QByteArray& b) : w(toWords(b)) {}
    FrameWords w;
    Word red() const { return w[2]; }
    Word green() const { return w[3]; }
    Word blue() const { return w[4]; }
    Word x() const { return w[5]; }
    Word y() const { return w[6]; }
    Word intensity() const { return w[7]; }
    Word colourNo() const { return w[8]; }
    Word raw(int c) const { return w[static_cast<std::size_t>(9 + c)]; }
    Word temp() const { return w[12]; }
    Word group() const { return w[13]; }
    Word trigger() const { return w[14]; }
    // Read as signed, so the no-hit value 0xFFFF becomes -1.
    std::int16_t deltaC() const { return static_cast<std::int16_t>(w[15]); }
};

Data getData(SensorModel& m) {
    return Data(m.respond(request(Command::CmdGetData)).bytes);
}

TEST(SimModel, DataFrameCarriesColourCoordinatesAndRawValues) {
    SensorModel m;
    m.setObjectColour({2000, 1500, 800});
    m.setCalibrationFactors({1024, 512, 2048});
    m.setOffsets({10, 20, 30});
    const Data d = getData(m);
    EXPECT_EQ(d.w[0], 170);
    EXPECT_EQ(d.w[1], 5);
    EXPECT_EQ(d.red(), 2000);
    EXPECT_EQ(d.green(), 1500);
    EXPECT_EQ(d.blue(), 800);
    // In calculation mode 0, x = R * 4095 / (R + G + B) = 2000 * 4095 / 4300 = 1904, and the
    // intensity is the sum over three, 1433.
    EXPECT_EQ(d.x(), 2000 * 4095 / 4300);
    EXPECT_EQ(d.y(), 1500 * 4095 / 4300);
    EXPECT_EQ(d.intensity(), 4300 / 3);
    // calibrated = raw * CF / 1024; the dark offsets are already taken off the raw values
    EXPECT_EQ(d.raw(0), 2000);
    // Green's factor 512 halves raw into calibrated, so raw is 3000. Blue's 2048 doubles it, so
    // raw is 400. The offsets 10, 20 and 30 do not show.
    EXPECT_EQ(d.raw(1), 3000);
    EXPECT_EQ(d.raw(2), 400);
    EXPECT_GE(d.temp(), 30);
    EXPECT_LE(d.temp(), 40);
    EXPECT_EQ(d.trigger(), 0);
    // The factory table knows the default object as colour 1.
    EXPECT_EQ(d.colourNo(), 1);
    EXPECT_EQ(d.group(), 1);
    EXPECT_EQ(d.deltaC(), 0);

    // An unasked frame differs from a GetData answer in the trigger word.
    const Data t(m.triggerFrame());
    EXPECT_EQ(t.w[0], 170);
    EXPECT_EQ(t.trigger(), 1);
    EXPECT_EQ(t.red(), 2000);
}

TEST(SimModel, SiMCoordinatesStayInTheirRanges) {
    SensorModel m;
    ParameterSet p = m.ram();
    p[Setting::Calcmode] = 3;
    m.setRam(p);
    // Extremes: all full, each primary, black, and two mixtures. None of them may leave the mode-3
    // ranges checked below.
    const Rgb colours[] = {{4095, 4095, 4095}, {4095, 0, 0},    {0, 4095, 0},   {0, 0, 4095},
                           {0, 0, 0},          {4095, 4000, 1}, {3000, 0, 2999}};
    for (const Rgb& c : colours) {
        m.setObjectColour(c);
        const Data d = getData(m);
        EXPECT_LE(d.x(), 10000);
        EXPECT_LT(d.y(), 4000);
        EXPECT_LE(d.intensity(), 1200);
    }
    m.setObjectColour({4095, 4095, 4095});
    EXPECT_EQ(getData(m).intensity(), 1200);
    EXPECT_EQ(getData(m).x(), 0);  // white: no saturation
    m.setObjectColour({4095, 0, 0});
    EXPECT_EQ(getData(m).x(), 10000);
}

TEST(SimModel, NoiseIsBoundedAndRepeatableBySeed) {
    // Two models share seed 42 and one differs, so repeatability and seed dependence are tested
    // together.
    SensorModel a(42), b(42), c(43);
    for (SensorModel* m : {&a, &b, &c}) m->setNoise(20);
    bool varied = false, seedsDiffer = false;
    Word first = 0;
    for (int i = 0; i < 50; ++i) {
        const Data da = getData(a), db = getData(b), dc = getData(c);
        EXPECT_EQ(da.w, db.w);
        if (da.red() != dc.red()) seedsDiffer = true;
        if (i == 0) first = da.red();
        if (da.red() != first) varied = true;
        // Noise 20 keeps each calibrated channel within 20 of the set object colour.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(da.w[static_cast<std::size_t>(2 + ch)],
                        a.objectColour()[static_cast<std::size_t>(ch)], 20);
    }
    EXPECT_TRUE(varied);
    EXPECT_TRUE(seedsDiffer);
}

// Classification against a small teach table, one case per rule.
TEST(SimModel, ColourNumberGroupAndDeltaCFollowTheTeachTable) {
    // Measurement in calculation mode 0: X = 1365, Y = 1365, INT = 1365 for a grey 1365.
    const Rgb grey{1365, 1365, 1365};
    // rows: X, Y, CTO, INT, ITO, group
    const TeachRow near{1365 + 30, 1365 + 40, 60, 1365, 100, 7};   // distance 50
    const TeachRow nearer{1365 + 6, 1365 + 8, 60, 1365, 100, 8};   // distance 10
    const TeachRow far{1365 + 300, 1365 + 400, 60, 1365, 100, 9};  // distance 500
    const TeachRow dim{1365, 1365, 60, 300, 100, 6};               // right colour, wrong intensity

    struct Case {
        const char* name;
        Word calcmode, evalmode, maxcol, groups, intlim;
        std::array<TeachRow, 3> rows;
        Word colourNo, group;
        int deltaC;
    };
    const Case cases[] = {
        {"first hit takes the first row that fits", 0, 0, 3, 0, 0, {far, near, nearer}, 1, 1, 50},
        {"best hit takes the nearest row that fits", 0, 1, 3, 0, 0, {far, near, nearer}, 2, 2, 10},
        {"groups on report the row's group", 0, 1, 3, 1, 0, {far, near, nearer}, 2, 8, 10},
        {"rows beyond MaxcolNo are not used", 0, 1, 2, 0, 0, {far, near, nearer}, 1, 1, 50},
        {"intensity outside the band is no hit", 0, 1, 3, 0, 0, {dim, far, far}, 255, 255, -1},
        {"first hit without a hit: distance to the last active row",
         0,
         0,
         2,
         0,
         0,
         {dim, far, near},
         255,
         255,
         500},
        {"best hit without a hit: -1", 0, 1, 3, 0, 0, {far, far, dim}, 255, 255, -1},
        {"min dist ignores the colour tolerance", 0, 2, 2, 0, 0, {far, dim, near}, 0, 0, 500},
        {"intensity below INTLIM: failure", 0, 0, 3, 1, 2000, {near, nearer, far}, 255, 255, -1},
        {"no active row: failure", 0, 0, 0, 0, 0, {near, nearer, far}, 255, 255, -1},
        // 3-D: X, Y, INT, TOL
        {"sphere holds the measurement",
         2,
         1,
         2,
         0,
         0,
         {TeachRow{1365, 1365, 1365 + 50, 40, 1, 0}, TeachRow{1375, 1365, 1365, 40, 1, 0}},
         1,
         1,
         10},
        {"sphere too small",
         2,
         1,
         1,
         0,
         0,
         {TeachRow{1365, 1365, 1365 + 50, 40, 1, 0}},
         255,
         255,
         -1},
        // s/i modes: grey is s 0, i 0, M 400
        {"s/i M: circle and M band",
         1,
         1,
         2,
         1,
         0,
         {TeachRow{30, 40, 60, 400, 10, 4}, TeachRow{0, 0, 60, 300, 10, 5}},
         0,
         4,
         50},
        {"s/i/M: sphere", 3, 0, 1, 0, 0, {TeachRow{0, 30, 440, 50, 0, 3}}, 0, 0, 50},
        {"s/i/M: M below INTLIM", 3, 2, 1, 0, 401, {TeachRow{0, 0, 400, 50, 0, 3}}, 255, 255, -1},
        {"output bits without a hit: -1", 0, 3, 1, 0, 0, {far}, 255, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorModel m;
        ParameterSet p = m.ram();
        p[Setting::Calcmode] = c.calcmode;
        p[Setting::Evalmode] = c.evalmode;
        p[Setting::MaxcolNo] = c.maxcol;
        p[Setting::ColorGroups] = c.groups;
        p[Setting::Intlim] = c.intlim;
        // Clears the factory rows so that only the case's rows can match.
        p.rows = {};
        for (std::size_t r = 0; r < c.rows.size(); ++r) p.rows[r] = c.rows[r];
        m.setRam(p);
        m.setObjectColour(grey);
        const Data d = getData(m);
        // Guards the premise: grey 1365 gives x = 1365 * 4095 / 4095 = 1365 in the XY modes and
        // saturation 0 in the s/i modes.
        ASSERT_EQ(d.x(), c.calcmode == 0 || c.calcmode == 2 ? 1365 : 0);
        EXPECT_EQ(d.colourNo(), c.colourNo);
        EXPECT_EQ(d.group(), c.group);
        EXPECT_EQ(d.deltaC(), c.deltaC);
    }
}

// The white-light correction divides by the raw values; the frame must let it: calibrated =
// raw * CF / 1024 in every frame, whichever way the object is given, noise and drift included.
TEST(SimModel, CalibratedValuesAreRawTimesFactorOver1024) {
    // Includes factor 1, and factor 0, which the expectation treats as 1, so that extreme factors
    // are covered.
    const Rgb factors[] = {{1024, 1024, 1024}, {1024, 930, 1137}, {750, 1300, 512}, {2048, 1, 0}};
    for (const Rgb& cf : factors) {
        for (const bool raw : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << cf[0] << ' ' << cf[1] << ' ' << cf[2] << " raw " << raw);
            SensorModel m(3);
            m.setCalibrationFactors(cf);
            m.setNoise(40);
            m.setDrift(300, 1.0);
            if (raw)
                m.setObjectRaw({3900, 1500, 60});
            else
                m.setObjectColour({3900, 1500, 60});
            for (int i = 0; i < 40; ++i) {
                // 37 ms steps with a one-second drift period sample many drift phases.
                const Data d(m.respond(request(Command::CmdGetData), 0.037 * i).bytes);
                for (int c = 0; c < 3; ++c) {
                    // Expected calibrated value: raw * factor / 1024 with a factor of at least 1,
                    // capped at 4095.
                    const int expected = std::min(d.raw(c) * std::max<int>(cf[c], 1) / 1024, 4095);
                    ASSERT_EQ(d.w[static_cast<std::size_t>(2 + c)], expected) << "channel " << c;
                }
            }
        }
    }

    // Without noise and drift the colour comes out as given wherever the factors can make it.
    SensorModel m;
    m.setCalibrationFactors({1024, 930, 1137});
    m.setObjectColour({2001, 1499, 801});
    Data d = getData(m);
    EXPECT_EQ((Rgb{d.red(), d.green(), d.blue()}), (Rgb{2001, 1499, 801}));
    // Given raw, the calibrated values follow the factors.
    m.setObjectRaw({1000, 1100, 900});
    d = getData(m);
    EXPECT_EQ((Rgb{d.raw(0), d.raw(1), d.raw(2)}), (Rgb{1000, 1100, 900}));
    // 1100 * 930 / 1024 = 999.0 and 900 * 1137 / 1024 = 999.3, truncated to 999. Red's factor 1024
    // keeps 1000.
    EXPECT_EQ((Rgb{d.red(), d.green(), d.blue()}), (Rgb{1000, 999, 999}));
}

// The operator's white-light correction as the program runs it: mean raw values of 100
// frames, factors from the set value 1000, sent back; then the white target reads 1000.
TEST(SimModel, WhiteTargetPassesTheWhiteLightCorrectionAndThenReadsTheSetValue) {
    SensorModel m(5);
    m.setObjectRaw(SensorModel::whiteTarget(1000, 40));
    m.setNoise(5);
    std::array<int, 4> sums{};
    for (int i = 0; i < 100; ++i) {
        const Data d = getData(m);
        const int hi = std::max({d.raw(0), d.raw(1), d.raw(2)});
        const int lo = std::min({d.raw(0), d.raw(1), d.raw(2)});
        for (int c = 0; c < 3; ++c) sums[static_cast<std::size_t>(c)] += d.raw(c);
        // Accumulates each frame's spread between the largest and smallest raw channel, to compare
        // the white target's channels.
        sums[3] += hi - lo;
    }
    EXPECT_LE(sums[3] / 100, 50) << "mean raw delta";
    Rgb cf{};
    for (int c = 0; c < 3; ++c) {
        // Factor = set value * 1024 / mean raw. A mean raw of 1000 would give 1024.
        cf[static_cast<std::size_t>(c)] =
            static_cast<Word>(1000 * 1024 / (sums[static_cast<std::size_t>(c)] / 100));
        EXPECT_GE(cf[static_cast<std::size_t>(c)], 750);
        EXPECT_LE(cf[static_cast<std::size_t>(c)], 1300);
    }
    m.respond(request(Command::CmdSendCF, {cf[0], cf[1], cf[2]}));
    for (int i = 0; i < 20; ++i) {
        const Data d = getData(m);
        // After sending the factors, each channel reads within 8 of the set value 1000.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(d.w[static_cast<std::size_t>(2 + c)], 1000, 8);
    }
}

TEST(SimModel, DriftWandersSlowlyAndRepeatsEveryPeriod) {
    const QByteArray req = request(Command::CmdGetData);
    auto at = [&](SensorModel& m, double t) { return Data(m.respond(req, t).bytes); };

    SensorModel still;  // no drift by default: the time does not matter
    // The default object colour is 2000, 1500, 800.
    EXPECT_EQ(at(still, 100.0).red(), 2000);
    EXPECT_EQ(at(still, 107.5).red(), 2000);

    SensorModel m;
    m.setDrift(70, 30.0);
    // 300 s is ten 30-second periods, so red's sine is at 0 and green and blue are offset by their
    // phase shifts.
    const Data start = at(m, 300.0);  // a whole number of periods: phase 0
    EXPECT_EQ(start.red(), 2000);
    EXPECT_EQ(start.green(), 1500 + std::lround(70 * std::sin(2 * kPi / 3)));
    EXPECT_EQ(start.blue(), 800 + std::lround(70 * std::sin(4 * kPi / 3)));
    // A quarter period puts red at +70, and three quarters at -70.
    EXPECT_EQ(at(m, 307.5).red(), 2070);  // a quarter period on
    EXPECT_EQ(at(m, 322.5).red(), 1930);
    Data again = at(m, 330.0);
    again.w[16] = start.w[16];  // the measurement count differs
    EXPECT_EQ(again.w, start.w);

    // Slow: 10 ms apart, no channel moves by more than one; never beyond the amplitude.
    Data previous = at(m, 400.0);
    // 3000 steps of 10 ms span one full period. The steepest slope, 70 * 2π / 30 ≈ 14.7 per
    // second, is 0.15 per step, so rounding moves a channel by at most one.
    for (int i = 1; i < 3000; ++i) {
        const Data d = at(m, 400.0 + 0.01 * i);
        for (int c = 0; c < 3; ++c) {
            const auto k = static_cast<std::size_t>(2 + c);
            ASSERT_LE(std::abs(d.w[k] - previous.w[k]), 1) << i;
            ASSERT_LE(std::abs(d.w[k] - m.objectColour()[static_cast<std::size_t>(c)]), 70);
        }
        ASSERT_NEAR(d.temp(), 35, 2);
        previous = d;
    }
}

TEST(SimModel, TriggerEventsFollowTheScriptThenSendSingleFrames) {
    SensorModel m;
    m.pushTriggerEvent({TriggerKind::Together});
    m.pushTriggerEvent({TriggerKind::ForeignHeader});
    m.pushTriggerEvent({TriggerKind::Together, 3});
    m.pushTriggerEvent({TriggerKind::ForeignHeader, 0x1234});

    // Together defaults to 2 frames (72 bytes) and takes a count of 3 (108 bytes). ForeignHeader
    // gives one frame. After the script, a single normal frame follows.
    const int sizes[] = {72, 36, 108, 36, 36};
    // ForeignHeader starts its frame with 85 by default, or with its parameter 0x1234.
    const Word firstWords[] = {170, 170, 85, 170, 170, 170, 0x1234, 170};
    QByteArray all;
    for (int size : sizes) {
        const QByteArray b = m.triggerBytes();
        EXPECT_EQ(b.size(), size);
        all += b;
    }
    EXPECT_EQ(m.queuedTriggerEvents(), 0);
    for (int i = 0; i < 8; ++i) {
        const Data d(all.mid(36 * i, 36));
        EXPECT_EQ(d.w[0], firstWords[i]) << i;
        EXPECT_EQ(d.w[1], 5) << i;
        EXPECT_EQ(d.trigger(), 1) << i;
        EXPECT_EQ(d.w[16], i) << "one measurement per frame";
    }
}

TEST(SimModel, StreamCanBeMadeToIgnoreItsOffFrame) {
    SensorModel m;
    // With the off request ignored, TrigRec 0 leaves streaming on until restart.
    m.setStreamOffIgnored(true);
    m.respond(request(Command::CmdTrigRec, {1}));
    m.respond(request(Command::CmdTrigRec, {0}));
    EXPECT_TRUE(m.triggeredStreaming());
    m.restart();  // switching the sensor off and on does stop it
    EXPECT_FALSE(m.triggeredStreaming());
}

TEST(SimModel, GarbageIsRepeatableBySeedAndLeavesTheNoiseAlone) {
    SensorModel a(9), b(9), c(10);
    for (SensorModel* m : {&a, &b, &c}) m->setNoise(30);
    const QByteArray burst = a.garbage(1100);
    EXPECT_EQ(burst.size(), 1100);
    EXPECT_EQ(burst, b.garbage(1100));
    EXPECT_NE(burst, c.garbage(1100));
    // Same seed as a, but with no garbage drawn. Matching frames show that the garbage does not
    // consume the noise's random numbers.
    SensorModel quiet(9);  // drew no garbage
    quiet.setNoise(30);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(getData(a).w, getData(quiet).w);
}

}  // namespace
}  // namespace varnek::sim
