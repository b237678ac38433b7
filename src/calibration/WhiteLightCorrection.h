// White-light correction: the three calibration factors that bring the raw red, green and blue
// of a white target to one set value, found from 100 averaged frames and written to the
// sensor's EEPROM, followed by the cube-root table; reading and sending the factors by hand.
#pragma once

namespace varnek {

class App;

// The calculation (CALCULATE CALIBRATION FACTORS): confirmation, busy state, the averaging with
// its evaluation, the factor send (the new factors, or the fields as they were when the
// calculation was refused), the cube-root table when the send was acknowledged, then the live
// mode until it is stopped.
void CBF_ButtonCalcCF(App& app);
void CBF_ButtonSendCF(App& app);
void CBF_ButtonGetCF(App& app);

// 100 CmdGetData exchanges whatever RunFlag says, the calculate button blinking every five;
// failed frames add nothing, the sums are divided by 100 all the same. Ends in
// EvaluateCalibrationFactors.
void AverageRawFrames(App& app);
// Tests the means and computes the factors; on success writes them into the factor fields.
void EvaluateCalibrationFactors(App& app);
// The factor fields to the sensor (CmdSendCF); the command word and the three factors must
// come back.
void SendCalibrationFactors(App& app);
// CmdGetCF: the factors into the fields of the white-light panel, the offsets into the fields
// of the offset panel. The answer is checked only for its length.
void GetCalibrationValues(App& app);
// CmdTableStart, then the 256 table entries in 19 CmdTableWrite frames; stops at the first
// frame that is not acknowledged.
void SendCubeRootTable(App& app);

void ConnectWhiteLightCallbacks(App& app);

}  // namespace varnek
