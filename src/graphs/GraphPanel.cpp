/*
 * Builds the recorded-signals panel: a bold heading spanning three columns, then the value labels
 * X, Y and INT side by side, with row 2 taking the spare height.
 */
#include "graphs/GraphPanel.h"

#include <QGridLayout>
#include <QLabel>

namespace varnek {

GraphPanel::GraphPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GRAPHP"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("<b>RECORDED SIGNALS</b>"), this), 0, 0, 1, 3);
    const char* const names[] = {"X", "Y", "INT"};
    for (int i = 0; i < 3; ++i) {
        valueLabels[static_cast<std::size_t>(i)] = new QLabel(QString::fromLatin1(names[i]), this);
        grid->addWidget(valueLabels[static_cast<std::size_t>(i)], 1, i);
    }
    grid->setRowStretch(2, 1);
}

}  // namespace varnek
