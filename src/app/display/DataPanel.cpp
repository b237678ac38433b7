/*
 * Builds DATAP from top to bottom in one vertical layout: the link row, a grid of value displays,
 * a row of indicators, three colour bars and a grid of graphs. Five plots share the graph grid,
 * and ApplySourceView shows only the set that SOURCE selects. The constructor wraps the plots in
 * StripChart and Graph objects and gives them their scales. Double clicks on C-No and GRP come
 * back through eventFilter as signals. BigDisplayPanel is a separate window that hides on request
 * instead of closing, and it scales its digits to its size.
 */
#include "app/display/DataPanel.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

#include "toolkit/ColourBar.h"
#include "toolkit/ElidedText.h"
#include "toolkit/Graph.h"
#include "toolkit/Led.h"
#include "toolkit/NumberDisplay.h"
#include "toolkit/StripChart.h"
#include "toolkit/ValueRing.h"

namespace varnek {
namespace {

// Each display has a fixed width, so the layout does not shift as the digit count changes. Each
// starts at "0".
LiveNumber* Display(QWidget* parent, int width = 70) {
    auto* d = new LiveNumber(parent);  // written with every frame in live mode
    d->setFixedWidth(width);
    d->setAlignment(Qt::AlignRight);
    d->setText(QStringLiteral("0"));
    return d;
}

ColourBar* Bar(QWidget* parent, const char* colour) {
    // The bars run to 4095, in step with the 0..4096 axes of the value graphs.
    return new ColourBar(QColor(QString::fromLatin1(colour)), 4095, parent);
}

// The big displays open at this size with digits of this size; the digits scale with the
// window (by the smaller of its two stretches), never below the floor.
constexpr int kBigDisplayWidth = 260;
constexpr int kBigDisplayHeight = 200;
constexpr int kBigDigitPoints = 72;
constexpr int kBigDigitMinPoints = 8;

}  // namespace

DataPanel::DataPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DATAP"));
    auto* outer = new QVBoxLayout(this);

    // Link line: status, COM port or server.
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(new QLabel(QStringLiteral("STATUS"), this));
    status = new QLineEdit(this);
    status->setReadOnly(true);
    linkRow->addWidget(status, 3);
    // Device paths and server names can be longer than the room: shortened in the middle,
    // whole in the tool tip.
    comPortDisplay = new ElidedLineEdit(this);
    serverDisplay = new ElidedLineEdit(this);
    serverDisplay->setVisible(false);
    linkRow->addWidget(comPortDisplay, 1);
    // Status, port and server share the row's width in the ratio 3:1:2. The server field starts
    // hidden.
    linkRow->addWidget(serverDisplay, 2);
    outer->addLayout(linkRow);

    // Values.
    auto* values = new QGridLayout;
    int col = 0;
    // The label goes to row 0 and the display to row 1 of column col, and col then advances. The
    // order of the calls below is therefore the order from left to right: R, G, B, X, Y, INT,
    // C-No, delta C, GRP and TEMP.
    const auto addValue = [&](QLabel* label, QLineEdit* display) {
        label->setBuddy(display);  // the label is the display's accessible name
        values->addWidget(label, 0, col);
        values->addWidget(display, 1, col++);
    };
    dispRed = Display(this);
    dispGreen = Display(this);
    dispBlue = Display(this);
    addValue(new QLabel(QStringLiteral("R"), this), dispRed);
    addValue(new QLabel(QStringLiteral("G"), this), dispGreen);
    addValue(new QLabel(QStringLiteral("B"), this), dispBlue);
    labelX = new QLabel(QStringLiteral("X"), this);
    labelY = new QLabel(QStringLiteral("Y"), this);
    labelInt = new QLabel(QStringLiteral("INT"), this);
    dispX = Display(this);
    dispY = Display(this);
    dispInt = Display(this);
    addValue(labelX, dispX);
    addValue(labelY, dispY);
    addValue(labelInt, dispInt);
    labelColorNo = new QLabel(QStringLiteral("C-No:"), this);
    dispColorNo = Display(this, 50);
    addValue(labelColorNo, dispColorNo);
    labelDeltaC = new QLabel(QStringLiteral("delta C"), this);
    dispDeltaC = Display(this, 60);
    addValue(labelDeltaC, dispDeltaC);
    labelGroup = new QLabel(QStringLiteral("GRP"), this);
    dispGroup = Display(this, 50);
    addValue(labelGroup, dispGroup);
    dispTemp = Display(this, 50);
    addValue(new QLabel(QStringLiteral("TEMP"), this), dispTemp);
    outer->addLayout(values);

    // Indicators.
    auto* indicators = new QHBoxLayout;
    labelTrig = new QLabel(QStringLiteral("LED TRIG"), this);
    ledTrig = new Led(this);
    indicators->addWidget(labelTrig);
    indicators->addWidget(ledTrig);
    outputLedBox = new QWidget(this);
    auto* ledRow = new QHBoxLayout(outputLedBox);
    ledRow->setContentsMargins(0, 0, 0, 0);
    // The LEDs are built from 3 down to 0, so they read OUT3 to OUT0 from left to right. Each is
    // still stored at its own index, so outputLeds[i] is OUTi.
    for (int i = 3; i >= 0; --i) {
        outputLeds[static_cast<std::size_t>(i)] = new Led(outputLedBox, 0xFF0000);
        ledRow->addWidget(new QLabel(QStringLiteral("OUT%1").arg(i), outputLedBox));
        ledRow->addWidget(outputLeds[static_cast<std::size_t>(i)]);
    }
    indicators->addWidget(outputLedBox);
    indicators->addStretch(1);
    colourPatch = new ColourPatch(this);
    colourPatch->setFixedSize(60, 24);
    colourPatch->setFrameShape(QFrame::Box);
    indicators->addWidget(colourPatch);
    indicators->addWidget(new QLabel(QStringLiteral("SOURCE"), this));
    selectSource = new ValueRing(this);
    selectSource->AddItem(QStringLiteral("RGB"), 0);
    selectSource->AddItem(QStringLiteral("X/Y"), 1);
    selectSource->AddItem(QStringLiteral("INT"), 2);
    selectSource->AddItem(QStringLiteral("X/Y INT"), 3);
    indicators->addWidget(selectSource);
    outer->addLayout(indicators);

    // Bars.
    barRed = Bar(this, "#ff0000");
    barGreen = Bar(this, "#00c000");
    barBlue = Bar(this, "#0000ff");
    for (QProgressBar* b : {barRed, barGreen, barBlue}) outer->addWidget(b);

    // Graphs: one view at a time, chosen by SOURCE.
    auto* graphs = new QGridLayout;
    // Each plot keeps at least 200 by 150 pixels.
    const auto plot = [this] {
        auto* p = new QCustomPlot(this);
        p->setMinimumSize(200, 150);
        return p;
    };
    rgbStripPlot = plot();
    intensityStripPlot = plot();
    pairGraphLargePlot = plot();
    pairGraphSmallPlot = plot();
    bandGraphPlot = plot();
    // The RGB strip, intensity strip and large pair graph all fill the same cell across both
    // columns. The small pair graph and band graph sit side by side in that row. They overlap
    // unless all but the chosen ones are hidden.
    graphs->addWidget(rgbStripPlot, 0, 0, 1, 2);
    graphs->addWidget(intensityStripPlot, 0, 0, 1, 2);
    graphs->addWidget(pairGraphLargePlot, 0, 0, 1, 2);
    graphs->addWidget(pairGraphSmallPlot, 0, 0);
    graphs->addWidget(bandGraphPlot, 0, 1);
    outer->addLayout(graphs, 1);
    // Each strip chart has three traces, numbered from 1 when coloured below.
    rgbStrip = new StripChart(rgbStripPlot, 3);
    intensityStrip = new StripChart(intensityStripPlot, 3);
    pairGraphLarge = new Graph(pairGraphLargePlot);
    pairGraphSmall = new Graph(pairGraphSmallPlot);
    bandGraph = new Graph(bandGraphPlot);
    // They follow every live frame: drawn at the screen's rate, with the displays and strip
    // charts of the same frame.
    for (Graph* g : {pairGraphLarge, pairGraphSmall, bandGraph}) g->SetPaced(true);
    rgbStrip->SetTraceColour(1, 0xFF0000);
    rgbStrip->SetTraceColour(2, 0x00C000);
    rgbStrip->SetTraceColour(3, 0x0000FF);
    rgbStrip->SetAxisRange(Axis::Y, 0, 4096);
    intensityStrip->SetAxisRange(Axis::Y, 0, 4096);
    pairGraphLarge->SetAxisRange(Axis::X, 0, 4096);
    pairGraphLarge->SetAxisRange(Axis::Y, 0, 4096);
    bandGraph->SetAxisRange(Axis::X, 0, 4096);
    bandGraph->SetAxisRange(Axis::Y, 0, 100);

    // These filters are what route the two displays' events through eventFilter.
    dispColorNo->installEventFilter(this);
    dispGroup->installEventFilter(this);
    // patchColour_ starts at -1, which differs from black, so this first call paints the patch
    // instead of returning early.
    SetPatchColour(0x000000);

    // Names a screen reader (and GUI automation) reads for controls without a label beside.
    selectSource->setAccessibleName(QStringLiteral("SOURCE"));
    status->setAccessibleName(QStringLiteral("STATUS"));
    comPortDisplay->setAccessibleName(QStringLiteral("COM port"));
    serverDisplay->setAccessibleName(QStringLiteral("Server"));
    barRed->setAccessibleName(QStringLiteral("R bar"));
    barGreen->setAccessibleName(QStringLiteral("G bar"));
    barBlue->setAccessibleName(QStringLiteral("B bar"));
    ledTrig->setAccessibleName(QStringLiteral("LED TRIG"));
    for (int i = 0; i < 4; ++i)
        outputLeds[static_cast<std::size_t>(i)]->setAccessibleName(QStringLiteral("OUT%1").arg(i));
    colourPatch->setAccessibleName(QStringLiteral("colour"));
    rgbStripPlot->setAccessibleName(QStringLiteral("RGB strip chart"));
    intensityStripPlot->setAccessibleName(QStringLiteral("intensity strip chart"));
    pairGraphLargePlot->setAccessibleName(QStringLiteral("pair graph"));
    pairGraphSmallPlot->setAccessibleName(QStringLiteral("small pair graph"));
    bandGraphPlot->setAccessibleName(QStringLiteral("intensity band graph"));
}

DataPanel::~DataPanel() = default;

void DataPanel::SetPatchColour(Rgb colour) {
    // An unchanged colour returns without touching the widget.
    if (colour == patchColour_) return;
    patchColour_ = colour;
    colourPatch->SetColour(ToQColor(colour));
}

bool DataPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button double click emits a signal. The event is still handed to the base
    // filter, so the display also gets it.
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == dispColorNo) emit colorNoDoubleClicked();
        if (watched == dispGroup) emit groupDoubleClicked();
    }
    return QWidget::eventFilter(watched, event);
}

BigDisplayPanel::BigDisplayPanel(const QString& objectName, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(objectName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    number = new QLabel(QStringLiteral("0"), this);
    number->setAccessibleName(title);
    number->setAlignment(Qt::AlignCenter);
    QFont f = number->font();
    f.setPointSize(kBigDigitPoints);
    f.setBold(true);
    number->setFont(f);
    // The digits take the room the window gives them; their own size never holds the window.
    number->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(number, 1);
    sensorId = new QLineEdit(this);
    sensorId->setReadOnly(true);
    sensorId->setAccessibleName(QStringLiteral("sensor ID"));
    layout->addWidget(sensorId);
    // 260 by 200 is the size at which the scale below is 1.
    resize(kBigDisplayWidth, kBigDisplayHeight);
}

void BigDisplayPanel::closeEvent(QCloseEvent* event) {
    // The close is refused, so the window stays alive; the receiver of hideRequested decides to
    // hide it.
    event->ignore();
    emit hideRequested();
}

void BigDisplayPanel::mousePressEvent(QMouseEvent* event) {
    // A right click asks to hide the window, and the base handler still runs.
    if (event->button() == Qt::RightButton) emit hideRequested();
    QWidget::mousePressEvent(event);
}

void BigDisplayPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The smaller stretch decides the scale. A 520 by 300 window gives 2.0 and 1.5, so 72 × 1.5 =
    // 108 pt. A 100 by 200 window gives about 0.385, so 27 pt. At 20 by 20 the size would be 5, so
    // the floor of 8 applies.
    const double scale = std::min(static_cast<double>(width()) / kBigDisplayWidth,
                                  static_cast<double>(height()) / kBigDisplayHeight);
    QFont f = number->font();
    f.setPointSize(std::max(kBigDigitMinPoints, static_cast<int>(kBigDigitPoints * scale)));
    // The font is set only when the size changes, which avoids a relayout on resizes that keep the
    // same size.
    if (f != number->font()) number->setFont(f);
}

}  // namespace varnek
