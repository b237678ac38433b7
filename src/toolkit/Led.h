// A small round indicator lamp: on (its on colour) or off (dark grey).
#pragma once

#include <QWidget>

#include "toolkit/Colours.h"

namespace varnek {

class Led : public QWidget {
    Q_OBJECT
public:
    explicit Led(QWidget* parent = nullptr, Rgb onColour = 0x00FF00);

    void SetOn(bool on);
    bool IsOn() const { return on_; }
    void SetOnColour(Rgb colour);
    Rgb OnColour() const { return onColour_; }
    // The colour drawn right now.
    Rgb ShownColour() const { return on_ ? onColour_ : kOffColour; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr Rgb kOffColour = 0x404040;
    bool on_ = false;
    Rgb onColour_;
};

}  // namespace varnek
