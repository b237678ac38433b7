/*
 * Paints a read-only line edit and a ring with their text shortened in the middle to fit their
 * room, using the font's elidedText over the width the style reports. Tool tips are refreshed on
 * every text change and resize, and they hold the full text only while it is shortened. The free
 * ShownText functions return what a control paints, chosen by qobject_cast.
 */
#include "toolkit/ElidedText.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include "toolkit/NumberDisplay.h"

namespace varnek {
namespace {

// QLineEdit keeps this many pixels free on either side of its text.
constexpr int kLineEditMargin = 2;

}  // namespace

ElidedLineEdit::ElidedLineEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    connect(this, &QLineEdit::textChanged, this, [this] { updateToolTip(); });
}

// The style's contents rectangle, less the text margins and the 2-pixel pad, so elision measures
// the width QLineEdit draws its text into.
QRect ElidedLineEdit::textRect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
}

QString ElidedLineEdit::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void ElidedLineEdit::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // Text that fits keeps QLineEdit's own paint; a shortened one is drawn over the styled panel,
    // vertically centred, with the edit's horizontal alignment.
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(textRect(), Qt::AlignVCenter | (alignment() & Qt::AlignHorizontal_Mask), shown);
}

void ElidedLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    updateToolTip();
}

void ElidedLineEdit::updateToolTip() {
    // An empty tool tip while the whole text fits.
    setToolTip(ShownText() == text() ? QString() : text());
}

ElidedRing::ElidedRing(QWidget* parent) : ValueRing(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateToolTip(); });
}

int ElidedRing::textRoom() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this).width();
}

QString ElidedRing::ShownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, textRoom());
}

void ElidedRing::paintEvent(QPaintEvent* event) {
    (void)event;
    // As QComboBox paints itself, with the shortened text.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Only the label text is replaced; the frame, the arrow and the state come from the ring's own
    // option.
    opt.currentText = ShownText();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void ElidedRing::resizeEvent(QResizeEvent* event) {
    ValueRing::resizeEvent(event);
    updateToolTip();
}

void ElidedRing::updateToolTip() {
    setToolTip(ShownText() == currentText() ? QString() : currentText());
}

QString ShownText(const QLineEdit* edit) {
    // An ElidedLineEdit is tested first; a LiveNumber reports the number it drew.
    if (const auto* e = qobject_cast<const ElidedLineEdit*>(edit)) return e->ShownText();
    if (const auto* n = qobject_cast<const LiveNumber*>(edit)) return n->Shown();
    return edit->text();
}

QString ShownText(const QComboBox* combo) {
    if (const auto* r = qobject_cast<const ElidedRing*>(combo)) return r->ShownText();
    return combo->currentText();
}

}  // namespace varnek
