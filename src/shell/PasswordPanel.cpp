/*
 * Builds the modal PASSWORD dialog: a prompt label above a PasswordEntry, which is exposed as the
 * public field for callers to read.
 */
#include "shell/PasswordPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/toolkit/PasswordEntry.h"

namespace varnek {

PasswordPanel::PasswordPanel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PASSWORDP"));
    setWindowTitle(QStringLiteral("PASSWORD"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter password:"), this));
    field = new PasswordEntry(this);
    layout->addWidget(field);
    resize(260, 90);
}

}  // namespace varnek
