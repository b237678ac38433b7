// GRAPHP: the recorded signals, one graph at a time, with their value displays.
#pragma once

#include <QWidget>
#include <array>

class QLabel;

namespace varnek {

class GraphPanel : public QWidget {
    Q_OBJECT
public:
    explicit GraphPanel(QWidget* parent = nullptr);

    // Labels of the three value displays that follow the calculation mode ("X", "Y", "INT").
    std::array<QLabel*, 3> valueLabels;
};

}  // namespace varnek
