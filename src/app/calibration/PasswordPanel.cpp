/*
 * Builds the application-modal password dialog as a vertical layout. It holds a prompt label, a
 * PasswordEntry field that the label names as its buddy, and a word-wrapping, mouse-selectable
 * notice label below the field. The notice starts hidden.
 */
#include "app/calibration/PasswordPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/PasswordEntry.h"

namespace varnek {

PasswordPanel::PasswordPanel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PASSWORDP"));
    setWindowTitle(QStringLiteral("PASSWORD"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Enter password:"), this);
    layout->addWidget(label);
    field = new PasswordEntry(this);
    label->setBuddy(field);  // the field's name for screen readers and GUI automation
    layout->addWidget(field);
    notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->hide();
    layout->addWidget(notice);
    resize(260, 90);
}

}  // namespace varnek
