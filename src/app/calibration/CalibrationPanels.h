// CALIBP1 (white-light correction) and CALIBP2 (offset calibration). The factor and offset
// fields are the store of their values: what is sent is read from them, what is computed,
// measured or read back is written into them.
#pragma once

#include <QWidget>
#include <array>
#include <chrono>

#include "app/calibration/CalibrationFactors.h"
#include "core/Transport.h"
#include "toolkit/ColourBar.h"
#include "toolkit/NumberDisplay.h"

class QPushButton;

namespace varnek {

class WordSpin;

// Pauses of the white-light correction. The waits after the factors, after the cube-root table
// and after the table's opening frame give the sensor time for its EEPROM; they are plain waits
// that process no events.
namespace calibration_pauses {
using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kAfterFactors = 500ms;  // also after the table
inline constexpr std::chrono::milliseconds kAfterTableStart = 200ms;
}  // namespace calibration_pauses

// The pauses in force, in seconds (the protocol's values; tests shorten them).
struct CalibrationPauses {
    double afterFactors = Seconds(calibration_pauses::kAfterFactors);
    double afterTableStart = Seconds(calibration_pauses::kAfterTableStart);
    double betweenFrames = Seconds(timeouts::kLoopPause);  // averaging, as in the live loop
};

// Defaults of the calculation: the target of all three channels, and the largest mean raw
// delta that is accepted (the delta of a target read as 1100, 1000 and 900 still passes).
inline constexpr Word kDefaultSetValue = 1000;
inline constexpr Word kDefaultMaxDelta = 200;
inline constexpr Word kMaxRawValue = 4095;  // 12-bit channels

class CalibrationPanel : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationPanel(QWidget* parent = nullptr);

    QPushButton* buttonCalcCF;  // CALCULATE CALIBRATION FACTORS
    QPushButton* buttonSendCF;
    QPushButton* buttonGetCF;
    WordSpin* editCFR;
    WordSpin* editCFG;
    WordSpin* editCFB;
    WordSpin* editSetValue;
    WordSpin* editMaxDelta;
    // The raw values of the last frame, in two groups (numbers and bars), and their spread.
    std::array<LiveNumber*, 3> rawDisplays;
    std::array<ColourBar*, 3> rawBars;
    LiveNumber* dispRawDelta;

    // The current raw delta: the spread of the last frame shown.
    Word rawDelta = 0;
    // Means of the last averaging, the input of the factor calculation.
    RawMeans means;
    CalibrationPauses pauses;
    // The main panel was closed: a running calculation ends without starting the live mode.
    bool closing = false;

signals:
    void rightDoubleClicked();  // opens the password pop-up of the offset panel

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class OffsetPanel : public QWidget {
    Q_OBJECT
public:
    explicit OffsetPanel(QWidget* parent = nullptr);

    QPushButton* buttonCalcOffset;
    QPushButton* buttonSendOffset;
    QPushButton* buttonGetOffset;
    WordSpin* editRedOffset;
    WordSpin* editGreenOffset;
    WordSpin* editBlueOffset;
    // The offsets of the sensor's last measurement, apart from the editable fields.
    LiveNumber* dispRedOffset;
    LiveNumber* dispGreenOffset;
    LiveNumber* dispBlueOffset;
};

}  // namespace varnek
