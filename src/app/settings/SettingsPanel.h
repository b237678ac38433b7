// PARAP: the sensor-parameter panel, one control per setting word (word 13, the colour-groups
// switch, lives on the group panel and word 15 has no control).
#pragma once

#include <QWidget>

class QLabel;

namespace varnek {

class ValueRing;
class WordSlider;
class WordSpin;

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    WordSlider* power;     // POWER 0..1000
    ValueRing* pmode;      // 0 STAT, 1 DYN
    WordSpin* average;     // word 2
    ValueRing* evalmode;   // 0 FIRST HIT, 1 BEST HIT, 2 MIN DIST, 3 OUT BITS
    WordSpin* integral;    // word 4, 0..250
    WordSpin* intlim;      // word 5, forced to 0 while PMODE is DYN
    WordSpin* maxcolNo;    // MAXCOL-No.
    ValueRing* outmode;    // 0 DIRECT LO, 1 BINARY, 2 DIRECT HI
    ValueRing* trigger;    // 0 CONT, 1 SELF, 2..5 EXT1..EXT4
    ValueRing* exteach;    // 0 OFF, 1 ON, 2 STAT1, 3 DYN1
    ValueRing* calcmode;   // 0 "X/Y INT", 1 "s/i M", 2 "X/Y/INT", 3 "s/i/M"
    WordSpin* dynWinLo;    // word 11
    WordSpin* dynWinHi;    // word 12
    WordSpin* hold;        // word 14

    // The numeric field of header word 2, 4, 5 or 14 (nullptr for other words).
    WordSpin* numericField(int word) const;
};

}  // namespace varnek
