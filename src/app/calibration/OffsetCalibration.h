// Offset calibration: the red, green and blue readings of the receiver with the transmitter
// off. The sensor measures them; the program asks for the measurement, shows it, and reads,
// edits and writes the offsets kept in the sensor's EEPROM.
#pragma once

namespace varnek {

class App;

// CALCULATE OFFSET: after the operator confirms that the transmitter is off, the measurement.
void CBF_ButtonCalcOffset(App& app);
// SEND OFFSET: the offsets, then the cube-root table when they were acknowledged.
void CBF_ButtonSendOffset(App& app);
// GET OFFSET: the offsets and the calibration factors from the sensor into their fields.
void CBF_ButtonGetOffset(App& app);

// CmdGetOffset: the sensor's measurement into the offset fields and the offset displays. The
// answer is checked only for its length.
void CalculateOffsets(App& app);
// The offset fields to the sensor (CmdSendOffset); only the echoed command word is compared.
void SendOffsets(App& app);

void ConnectOffsetCallbacks(App& app);

}  // namespace varnek
