/*
 * Moves a parameter set between LinkRecords and the sensor, and between LinkRecords and a
 * parameter file. Before each exchange, CurrentCommand is set and BuildFrame fills TxFrame; the
 * Transport then writes it or exchanges it, and LinkOk is read afterwards to decide whether the
 * sequence goes on. The file side passes through image words 0..105, filled by ImageFromSettings
 * or read back by SettingsFromImage.
 */
#include "core/ParameterTransfer.h"

#include <algorithm>

#include "core/ConfigFiles.h"
#include "core/Events.h"
#include "core/Transport.h"

namespace varnek {
namespace {

// Words of an answer that an echo check compares: the header with the whole request, a row
// with its index and six values, the EEPROM commands only their command word.
constexpr int kHeaderEchoWords = kFrameWordCount;
// With six words per row this compares 9 words, against 18 for a header.
constexpr int kRowEchoWords = 3 + kCttWordsPerRow;
constexpr int kCommandEchoWords = 2;

}  // namespace

void SendParameterSet(LinkRecords& r, Transport& t, SensorMemory memory) {
    ImageFromSettings(r);
    t.FlushQueues();

    r.CurrentCommand() = CmdSendHeader;
    BuildFrame(r, CmdSendHeader);
    t.WriteFrame();
    t.ExpectEcho(kHeaderEchoWords);
    // A failed header send returns before any row goes out.
    if (r.LinkOk() == 0) return;

    r.CurrentCommand() = CmdSendRow;
    for (int row = 0; row < kCttRows; ++row) {
        ProcessSystemEvents();
        BuildFrame(r, CmdSendRow, static_cast<Word>(row));
        t.WriteFrame();
        t.ExpectEcho(kRowEchoWords);
        if (r.LinkOk() == 0) return;
    }
    // A RAM send ends here, and only the EEPROM target gets the save command.
    if (memory != SensorMemory::Eeprom) return;

    r.CurrentCommand() = CmdSaveEeprom;
    BuildFrame(r, CmdSaveEeprom);
    t.WriteFrame();
    t.ExpectEcho(kCommandEchoWords);
    DelayWithEvents(Seconds(timeouts::kEepromWrite));  // also when the echo failed
}

void GetParameterSet(LinkRecords& r, Transport& t, SensorMemory memory, const AnswerCheck& check) {
    // The get starts from 1. A check that refuses an answer returns with LinkOk still at 1.
    r.LinkOk() = 1;
    t.FlushQueues();

    if (memory == SensorMemory::Eeprom) {
        r.CurrentCommand() = CmdLoadEeprom;
        BuildFrame(r, CmdLoadEeprom);
        t.WriteFrame();
        t.ExpectEcho(kCommandEchoWords);
        if (r.LinkOk() == 0) return;
    }
    r.CurrentCommand() = CmdGetHeader;
    BuildFrame(r, CmdGetHeader);
    t.ExchangeFrame();
    if (r.LinkOk() == 0 || (check && !check(r))) return;

    r.CurrentCommand() = CmdGetRow;
    for (int row = 0; row < kCttRows; ++row) {
        BuildFrame(r, CmdGetRow, static_cast<Word>(row));
        t.ExchangeFrame();
        if (r.LinkOk() == 0 || (check && !check(r))) return;
    }
}

bool SaveParameterSet(LinkRecords& r, const QString& path) {
    ImageFromSettings(r);
    return WriteParameterFile(path, r.image);
}

void TakeParameterWords(LinkRecords& r, const std::array<Word, kParamWords>& words) {
    // Only words 0..105 are overwritten; the working words from 106 on keep their values.
    std::copy(words.begin(), words.end(), r.image.begin());
    SettingsFromImage(r);
}

}  // namespace varnek
