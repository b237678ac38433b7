// Running the event loop for the display tests: for a while, or while frames are written at a
// steady interval, each whole between two event passes.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace varnek::eventtime {

// Handles events for `time` (timers due before its end fire first), then once more.
inline void RunEventsFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
}

// Calls `write(1)` … `write(count)` from a precise timer every `interval`, handling events
// between them; returns the number of frames written.
inline int WriteFrames(int count, std::chrono::milliseconds interval, const std::function<void(int)>& write) {
    int frame = 0;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        write(++frame);
        if (frame == count) {
            frames.stop();
            loop.quit();
        }
    });
    frames.start(interval);
    loop.exec();
    return frame;
}

}  // namespace varnek::eventtime
