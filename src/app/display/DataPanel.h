// DATAP: the live data panel: numeric displays, bars, indicators, LEDs, the colour patch, the
// SOURCE view selector, the link status and where the link goes (COM port or server), and the
// graphs and strip charts.
#pragma once

#include <QWidget>
#include <array>

#include "toolkit/ColourBar.h"
#include "toolkit/ColourPatch.h"
#include "toolkit/Colours.h"
#include "toolkit/NumberDisplay.h"

class QCustomPlot;
class QLabel;
class QLineEdit;

namespace varnek {

class Graph;
class Led;
class StripChart;
class ValueRing;

class DataPanel : public QWidget {
    Q_OBJECT
public:
    explicit DataPanel(QWidget* parent = nullptr);
    ~DataPanel() override;

    // Fills the colour patch; repaints only when the colour changes.
    void SetPatchColour(Rgb colour);
    Rgb PatchColour() const { return patchColour_; }

    QLineEdit* status;          // this panel's half of the link status
    QLineEdit* comPortDisplay;  // the COM port in use (RS-232)
    QLineEdit* serverDisplay;   // the server in use (TCP/IP)

    LiveNumber* dispRed;
    LiveNumber* dispGreen;
    LiveNumber* dispBlue;
    ColourBar* barRed;
    ColourBar* barGreen;
    ColourBar* barBlue;
    QLabel* labelX;       // "X" or "s"
    QLabel* labelY;       // "Y" or "i"
    QLabel* labelInt;     // "INT" or "M"
    LiveNumber* dispX;    // pair indicator 1
    LiveNumber* dispY;    // pair indicator 2
    LiveNumber* dispInt;  // intensity indicator
    QLabel* labelColorNo;
    LiveNumber* dispColorNo;  // C-No
    QLabel* labelDeltaC;
    LiveNumber* dispDeltaC;
    QLabel* labelGroup;
    LiveNumber* dispGroup;  // GRP
    LiveNumber* dispTemp;
    Led* ledTrig;  // LED TRIG
    QLabel* labelTrig;
    std::array<Led*, 4> outputLeds;  // OUT0..OUT3
    QWidget* outputLedBox;
    ColourPatch* colourPatch;
    ValueRing* selectSource;  // SOURCE 0 RGB, 1 pair, 2 intensity, 3 all

    QCustomPlot* rgbStripPlot;
    QCustomPlot* intensityStripPlot;
    QCustomPlot* pairGraphLargePlot;
    QCustomPlot* pairGraphSmallPlot;
    QCustomPlot* bandGraphPlot;
    StripChart* rgbStrip;
    StripChart* intensityStrip;
    Graph* pairGraphLarge;
    Graph* pairGraphSmall;
    Graph* bandGraph;

signals:
    void colorNoDoubleClicked();  // left double click on C-No: open the big display
    void groupDoubleClicked();    // the same on GRP

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Rgb patchColour_ = -1;
};

// COLBIGP and GRPBIGP: a big number (C-No or GRP) and the sensor ID line, as windows of their own.
// At the default size the digits are 72 pt; they scale with the window.
class BigDisplayPanel : public QWidget {
    Q_OBJECT
public:
    BigDisplayPanel(const QString& objectName, const QString& title, QWidget* parent = nullptr);
    QLabel* number;
    QLineEdit* sensorId;

signals:
    void hideRequested();  // right click or close

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The digits follow the window's size, so that an enlarged display is read from further.
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace varnek
