// Teaching: the last live frame into the teach-table row chosen with "No.:" (with default
// tolerances), the table reset, and the mean-value teach panel: capturing frames, their means
// and scatter, and teaching the mean with the chosen tolerances. Only the teach-table grid
// changes; the sensor gets the rows with the next parameter send.
#pragma once

#include <memory>

#include "toolkit/Word.h"

namespace varnek {

class App;
class MeanTeachPanel;

// The tolerances written with a colour taught from one frame.
struct DefaultTolerances {
    Word colour;  // CTO or siTO (calculation modes 0, 1), TOL (modes 2, 3)
    Word ito;     // ITO of mode 0, for the transmitter mode given
    Word mto;     // MTO of mode 1
};
// By evaluation mode (1 BEST HIT and 2 MIN DIST have their own values, every other mode those
// of FIRST HIT) and transmitter mode (DYN, else STAT).
DefaultTolerances DefaultToleranceTable(Word evalmode, Word pmode);

// ----- Teaching one frame (teach-table panel) -----------------------------------------------
// X and Y as the live displays show them and INT as decoded, into row "No.:" with the
// default tolerances; "No.:" advances when INC is on; in automatic indicator mode the row
// takes the colour of the frame.
void TeachCurrentValues(App& app);
// "No.:" 0, every value cell of the teach table 1, the taught-colour figures deleted.
void ResetTeachTable(App& app);

void CBF_ButtonTeachDataTo(App& app);
void CBF_ButtonResetTable(App& app);
void CBF_EditNo(App& app);

// ----- The mean-value teach panel ----------------------------------------------------------
// Labels, column heads and ring items after the calculation mode last read, the intensity
// side hidden in the 3-D modes, the colour tolerance dimmed in MIN DIST.
void SetMeanTeachLabels(App& app);
void SetMeanTeachLabels(App& app, MeanTeachPanel& panel);
// The last decoded frame into the next capture row (at most 100; then row 100 is replaced).
void CaptureFrame(App& app);
// Takes back the last capture (clears its row).
void RemoveLastFrame(App& app);
// Means of the captured rows, then the largest distances from them.
void UpdateMeanValues(App& app);
void UpdateMaxDistances(App& app);
// The mean into row "ROW No.:" of the teach table with the chosen tolerances.
void TeachMeanValues(App& app);
// Counter, capture grid, means and distances back to 0.
void ResetCaptureTables(App& app);

// Shows the panel and, unless a loop is running already, runs the live acquisition until it
// is stopped: captures then take the frames as they come.
void CBF_ButtonTeachMeanVal(App& app);
void CBF_ButtonTpResetTable(App& app);
void CBF_ButtonTpTeachToTable(App& app);

// The teach buttons and fields of the teach-table panel.
void ConnectTeachCallbacks(App& app);
// The mean-value teach panel, made when it is first used (App::TEACHP): its controls
// connected, its help registered and its labels set for the modes of the moment.
std::unique_ptr<MeanTeachPanel> MakeMeanTeachPanel(App& app);

}  // namespace varnek
