// The wire part of parameter transfer, one implementation for the window's Send and Get and
// for varnek-cli: the frame sequences with their echo checks, and the parameter set to and
// from a "Parameter.ini". Which values go out and where the values that come back are shown
// is the caller's business (the window reads and fills its panels around these).
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "core/ParameterImage.h"

namespace varnek {

class Transport;

// Where in the sensor a parameter set is written to or read from.
enum class SensorMemory { Ram, Eeprom };

// SensorSettings and CTT -> image words 0..105 -> the sensor: (RS-232) both queues flushed
// once; CmdSendHeader, then CmdSendRow for rows 0..14, each answer checked as an echo, with
// pending events processed before each row. Into the EEPROM a CmdSaveEeprom follows, then a
// pause for the sensor's EEPROM write (also when its echo failed). The sequence stops at the
// first failed exchange (OnLinkTimeout has run); nothing already sent is undone. LinkOk says
// how it ended.
void SendParameterSet(LinkRecords& r, Transport& t, SensorMemory memory);

// Looks at one answer of a get once it has been decoded into image words 0..17 and stored
// (StoreAnswer stores only an answer with the answer header and a known command); returning
// false stops the get there.
using AnswerCheck = std::function<bool(const LinkRecords&)>;

// The sensor -> SensorSettings and CTT: LinkOk 1; (RS-232) both queues flushed; from the
// EEPROM a CmdLoadEeprom first (the sensor replaces its RAM set by its EEPROM set, then RAM
// is read); CmdGetHeader, then CmdGetRow for rows 0..14, each stored as it arrives. Stops at
// the first failed exchange, keeping what had arrived; LinkOk says how it ended. With a
// `check`, it also stops at the first answer the check refuses, LinkOk left at 1 (the caller
// that gave the check knows); without one, as the window does, an answer with another header
// or command stores nothing and the get goes on.
void GetParameterSet(LinkRecords& r, Transport& t, SensorMemory memory,
                     const AnswerCheck& check = {});

// SensorSettings and CTT -> image words 0..105 -> a "Parameter.ini" at `path`, written whole
// or not at all. False when the file could not be written.
bool SaveParameterSet(LinkRecords& r, const QString& path);

// The 106 numbers of a parameter file (ReadParameterFile) -> image words 0..105 ->
// SensorSettings and CTT (MaxcolNo limited to 15).
void TakeParameterWords(LinkRecords& r, const std::array<Word, kParamWords>& words);

}  // namespace varnek
