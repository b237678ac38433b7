#include "toolkit/PasswordEntry.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleFactory>

namespace varnek {

namespace {
// The platform style would mask with its own bullet; this style answers with our character.
class MaskStyle : public QProxyStyle {
public:
    // Based on the style the rest of the program uses (the proxy owns its base).
    explicit MaskStyle(const QChar* mask)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return mask_->unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;  // never show the last character
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    const QChar* mask_;
};
}  // namespace

PasswordEntry::PasswordEntry(QWidget* parent) : QLineEdit(parent), style_(new MaskStyle(&mask_)) {
    style_->setParent(this);
    setStyle(style_);
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::returnPressed, this, &PasswordEntry::committed);
}

void PasswordEntry::SetMaskCharacter(QChar mask) {
    mask_ = mask;
    // The line edit reads the mask character on a style change.
    QEvent change(QEvent::StyleChange);
    event(&change);
    update();
}

}  // namespace varnek
