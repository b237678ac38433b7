// TEACHP: the mean-value teach panel, a window of its own.
#pragma once

#include <QWidget>

namespace varnek {

class MeanTeachPanel : public QWidget {
    Q_OBJECT
public:
    explicit MeanTeachPanel(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace varnek
