// Controls that show a long text (a device path) shortened in the middle when their room is too
// small, so that both its start (the port) and its end (the device's own name) stay readable;
// the whole text is then the control's tool tip. The text itself (text(), currentText()) is
// never changed.
#pragma once

#include <QLineEdit>

#include "toolkit/ValueRing.h"

namespace varnek {

// A read-only display line.
class ElidedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLineEdit(QWidget* parent = nullptr);
    // The text as painted: whole when it fits, else shortened in the middle.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRect() const;
    void updateToolTip();
};

// A ring whose chosen item is painted shortened in the middle when it does not fit.
class ElidedRing : public ValueRing {
    Q_OBJECT
public:
    explicit ElidedRing(QWidget* parent = nullptr);
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int textRoom() const;
    void updateToolTip();
};

// What a line edit or combo box shows of its text: the shortened form for the controls above,
// the number drawn for a LiveNumber, the text itself for any other.
QString ShownText(const QLineEdit* edit);
QString ShownText(const QComboBox* combo);

}  // namespace varnek
