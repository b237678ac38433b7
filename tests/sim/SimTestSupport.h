// Waiting helpers for the simulated-sensor tests: they run the event loop until the awaited
// bytes are there or a deadline passes, so the in-process sensor answers meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

namespace varnek::sim::testing {

// Reads until `n` bytes have come or `timeoutMs` has passed; returns what came.
inline QByteArray readBytes(QIODevice& device, int n, int timeoutMs = 3000) {
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        got += device.read(n - got.size());
        const auto left = timeoutMs - clock.elapsed();
        if (got.size() >= n || left <= 0) return got;
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(left), &loop, &QEventLoop::quit);
        QObject::connect(&device, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace varnek::sim::testing
