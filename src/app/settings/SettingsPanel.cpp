/*
 * Builds the sensor-parameter panel as a two-column grid, one row per setting, with the label on
 * the left and the control on the right. Rings get item values 0, 1, 2... in list order and spins
 * get a fixed range. A few controls are given a starting value. numericField maps a parameter word
 * index to its spin field so that code working by word number can reach the right control.
 */
#include "app/settings/SettingsPanel.h"

#include <QGridLayout>
#include <QLabel>

#include "core/ParameterImage.h"
#include "toolkit/Buddy.h"
#include "toolkit/ValueRing.h"
#include "toolkit/WordSlider.h"
#include "toolkit/WordSpin.h"

namespace varnek {
namespace {

// Item values follow list order from 0. The TRIGGER list, for example, gives CONT 0, SELF 1 and
// EXT1..EXT4 2..5, which are the values the settings rules compare against.
ValueRing* Ring(QWidget* parent, std::initializer_list<const char*> items) {
    auto* r = new ValueRing(parent);
    Word v = 0;
    for (const char* text : items) r->AddItem(QString::fromLatin1(text), v++);
    return r;
}

// Only the range is set. A spin keeps WordSpin's own starting value unless the constructor sets
// one afterwards.
WordSpin* Spin(QWidget* parent, Word min, Word max) {
    auto* s = new WordSpin(parent);
    s->SetOperatorRange(min, max);
    return s;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PARAP"));
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(4);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("<b>SENSOR PARAMETERS</b>"), this), row++, 0, 1, 2);
    // Captures grid and row by reference: each call fills the current row (label as buddy of the
    // control in column 0, control in column 1) and moves to the next, so rows appear in call
    // order.
    const auto add = [&](const char* label, QWidget* control) {
        grid->addWidget(Buddy(new QLabel(QString::fromLatin1(label), this), control), row, 0);
        grid->addWidget(control, row++, 1);
    };

    power = new WordSlider(this);
    power->SetOperatorRange(0, 1000);
    power->SetValue(500);
    add("POWER", power);
    // The accessible name goes on the slider inside the WordSlider, the part that takes focus.
    power->slider()->setAccessibleName(QStringLiteral("POWER"));
    pmode = Ring(this, {"STAT", "DYN"});
    add("PMODE", pmode);
    dynWinLo = Spin(this, 0, 4095);
    add("DYN WIN LO", dynWinLo);
    dynWinHi = Spin(this, 0, 4095);
    dynWinHi->SetValue(4095);
    add("DYN WIN HI", dynWinHi);
    average = Spin(this, 1, 65535);
    average->SetValue(1);
    add("AVERAGE", average);
    integral = Spin(this, 0, 250);
    integral->SetValue(1);
    add("INTEGRAL", integral);
    intlim = Spin(this, 0, 4095);
    add("INTLIM", intlim);
    hold = Spin(this, 0, 65535);
    add("HOLD", hold);
    evalmode = Ring(this, {"FIRST HIT", "BEST HIT", "MIN DIST", "OUT BITS"});
    add("EVALUATION MODE", evalmode);
    // MAXCOL-No. can go from 0 up to the number of teach-table rows. The settings rules colour
    // rows 1..MAXCOL-No. as active.
    maxcolNo = Spin(this, 0, kCttRows);
    maxcolNo->SetValue(1);
    add("MAXCOL-No.", maxcolNo);
    outmode = Ring(this, {"DIRECT LO", "BINARY", "DIRECT HI"});
    // OUTMODE starts at BINARY rather than at item 0 (DIRECT LO).
    outmode->SetValue(kOutmodeBinary);
    add("OUTMODE", outmode);
    trigger = Ring(this, {"CONT", "SELF", "EXT1", "EXT2", "EXT3", "EXT4"});
    add("TRIGGER", trigger);
    exteach = Ring(this, {"OFF", "ON", "STAT1", "DYN1"});
    add("EXTEACH", exteach);
    calcmode = Ring(this, {"X/Y INT", "s/i M", "X/Y/INT", "s/i/M"});
    add("CALCMODE", calcmode);
    // Row stretch keeps the rows at the top; column stretch gives the controls the spare width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// Maps a parameter word index to its spin field. Any index without a case here, including those of
// the slider and ring controls, gives nullptr, which a caller must test before use.
WordSpin* SettingsPanel::numericField(int word) const {
    switch (word) {
        case Average: return average;
        case Integral: return integral;
        case Intlim: return intlim;
        case Hold: return hold;
        case DynWinLo: return dynWinLo;
        case DynWinHi: return dynWinHi;
        default: return nullptr;
    }
}

}  // namespace varnek
