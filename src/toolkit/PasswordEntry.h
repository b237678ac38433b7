// A masked text entry (the access password): every character shows as the chosen mask
// character, the program reads the clear text.
#pragma once

#include <QLineEdit>

class QProxyStyle;

namespace varnek {

class PasswordEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEntry(QWidget* parent = nullptr);

    void SetMaxLength(int length) { setMaxLength(length); }
    void SetMaskCharacter(QChar mask);
    QChar MaskCharacter() const { return mask_; }
    QString ClearText() const { return text(); }
    void Clear() { clear(); }

signals:
    // The operator pressed Enter.
    void committed();

private:
    QChar mask_ = QLatin1Char('*');
    QProxyStyle* style_;
};

}  // namespace varnek
