// White-light correction: the three calibration factors that bring the raw red, green and blue
// of a white target to one set value, found from 100 averaged frames and written to the
// sensor's EEPROM, followed by the cube-root table; reading and sending the factors by hand.
#pragma once

namespace varnek {

class App;

// The calculation (CALCULATE CALIBRATION FACTORS): confirmation, busy state, the averaging with
// its evaluation; only accepted factors go to the sensor (CmdSendCF), followed by the cube-root
// table when the send was acknowledged. A declined or refused calculation sends nothing, so the
// sensor keeps the factors it holds. Then the live mode until it is stopped, unless the
// averaging was ended.
void CBF_ButtonCalcCF(App& app);
void CBF_ButtonSendCF(App& app);
void CBF_ButtonGetCF(App& app);

// What became of a calculation.
enum class CalculationOutcome {
    Declined,  // No at "CONFIRM CALCULATION!"
    Ended,     // Stop, a lost link or the end of the program ended the averaging
    Refused,   // the delta or range test refused the means
    Accepted,  // the new factors are in the fields
};

// Asks "CONFIRM CALCULATION!", then 100 CmdGetData exchanges, the calculate button blinking
// every five, and EvaluateCalibrationFactors. Stop (RunFlag cleared) and the first frame that
// does not arrive (OnLinkTimeout) end the averaging: nothing is evaluated.
CalculationOutcome AverageRawFrames(App& app);
// Tests the means and computes the factors; on success writes them into the factor fields and
// returns true (the success message waits for the sensor to acknowledge them).
bool EvaluateCalibrationFactors(App& app);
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
