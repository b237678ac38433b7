// Calls back at every paint of the widgets it watches, before they paint: what a paint shows.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <utility>

namespace varnek::painttest {

class PaintSpy : public QObject {
public:
    PaintSpy(std::initializer_list<QWidget*> watched, std::function<void()> onPaint)
        : onPaint_(std::move(onPaint)) {
        for (QWidget* w : watched) w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) onPaint_();
        return false;
    }

private:
    std::function<void()> onPaint_;
};

}  // namespace varnek::painttest
