/*
 * A top-level window showing only a bold heading at 640 by 480 pixels; closing it hides it rather
 * than destroying it.
 */
#include "teach/MeanTeachPanel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace varnek {

// Qt::Window makes it a window of its own even when it has a parent.
MeanTeachPanel::MeanTeachPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TEACHP"));
    setWindowTitle(QStringLiteral("TEACH MEAN VALUE"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("<b>TEACH MEAN VALUE</b>"), this));
    resize(640, 480);
}

void MeanTeachPanel::closeEvent(QCloseEvent* event) {
    event->ignore();  // closing only hides the panel
    hide();
}

}  // namespace varnek
