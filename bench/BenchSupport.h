// What the live-loop measurers share: the simulated sensors in a thread of their own, the bare
// loop (the same exchange straight on a socket or serial port, with no toolkit, no transport
// and no event processing) and the median.
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSerialPort>
#include <QString>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Events.h"
#include "core/ParameterImage.h"
#include "core/Transport.h"
#include "sim/PtySensorPort.h"
#include "sim/SensorModel.h"
#include "sim/TcpSensorServer.h"

namespace varnek::bench {

inline constexpr int kLivePauseMs = 10;        // the pause of every pass of the live loop
inline constexpr int kBareWaitMs = 3000;       // the bare loop's answer time-out
inline constexpr int kSerialPortNumber = 250;  // port number mapped to the pseudo-terminal
inline constexpr int kBaudIndex115200 = 4;

// ----- The simulated sensors, in a thread of their own ---------------------------------------

enum class LineKind { Tcp, Pty, PtyPaced };

inline const char* LineName(LineKind k) {
    switch (k) {
        case LineKind::Tcp:
            return "TCP loopback";
        case LineKind::Pty:
            return "pty";
        case LineKind::PtyPaced:
            return "pty 115200 paced";
    }
    return "?";
}

// One simulated sensor: its model and the front end the program talks to. Created, used and
// destroyed in the sensor thread only.
struct SimSensor {
    std::unique_ptr<sim::SensorModel> model;
    std::unique_ptr<sim::TcpSensorServer> tcp;
    std::unique_ptr<sim::PtySensorPort> pty;
    quint16 tcpPort = 0;
    QString ptyPath;
    bool ok = false;
};

// The sensors live in this thread with its own event loop: a bare loop blocks in
// waitForReadyRead and could not serve a sensor in its own thread.
class SensorThread {
public:
    SensorThread() {
        thread_.setObjectName(QStringLiteral("sensor"));
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
    }
    ~SensorThread() {
        Run([this] { sensors_.clear(); });
        thread_.quit();
        thread_.wait();
        delete context_;
    }
    SensorThread(const SensorThread&) = delete;
    SensorThread& operator=(const SensorThread&) = delete;

    // Runs `f` in the sensor thread and returns when it is done.
    template <class F>
    void Run(F&& f) {
        QMetaObject::invokeMethod(context_, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    SimSensor* Create(LineKind kind) {
        auto s = std::make_unique<SimSensor>();
        SimSensor* p = s.get();
        Run([p, kind] {
            p->model = std::make_unique<sim::SensorModel>(7);
            p->model->setNoise(8);
            if (kind == LineKind::Tcp) {
                p->tcp = std::make_unique<sim::TcpSensorServer>(*p->model);
                p->ok = p->tcp->listen();
                p->tcpPort = p->tcp->port();
                return;
            }
            if (kind == LineKind::PtyPaced) p->model->setBaudIndex(kBaudIndex115200);
            p->pty = std::make_unique<sim::PtySensorPort>(*p->model);
            p->pty->setPaced(kind == LineKind::PtyPaced);
            p->ok = p->pty->open();
            p->ptyPath = p->pty->slavePath();
        });
        sensors_.push_back(std::move(s));
        return p;
    }

    void ForgetRequests(SimSensor* s) {
        Run([s] { s->model->clearReceived(); });
    }
    void LoseNextAnswer(SimSensor* s) {
        Run([s] { s->model->pushFault({sim::FaultKind::NoAnswer}); });
    }

private:
    QThread thread_;
    QObject* context_ = nullptr;
    std::vector<std::unique_ptr<SimSensor>> sensors_;
};

// ----- The bare loop -----------------------------------------------------------------------

struct LoopResult {
    int complete = 0;
    int failed = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? (complete + failed) / seconds : 0; }
};

// Blocks until `device` holds at least 36 bytes or the wait gives up.
template <class Device>
void BlockForAnswer(Device& device) {
    QElapsedTimer waited;
    waited.start();
    while (device.bytesAvailable() < kFrameBytes) {
        const qint64 left = kBareWaitMs - waited.elapsed();
        if (left <= 0 || !device.waitForReadyRead(static_cast<int>(left))) break;
    }
}

struct NoFrameHook {
    void operator()() const {}
};

// BuildFrame; the 36-byte write straight to the socket or serial port (a serial port flushes
// both queues first, as the transport does); blocking wait for the answer; DecodeLiveFrame +
// CopyLiveData; the pause. `onFrame` runs after each decoded answer, before the pause.
template <class Device, class OnFrame = NoFrameHook>
LoopResult RunBareLoop(Device& s, LinkRecords& r, int frames, int pauseMs, OnFrame onFrame = {}) {
    constexpr bool kSerial = std::is_same_v<Device, QSerialPort>;
    LoopResult res;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i) {
        BuildFrame(r, CmdGetData);
        if constexpr (kSerial) s.clear(QSerialPort::AllDirections);
        s.write(reinterpret_cast<const char*>(r.TxFrame.data()), kFrameBytes);
        s.flush();
        BlockForAnswer(s);
        const qint64 n = s.read(reinterpret_cast<char*>(r.RxFrame.data()),
                                kSerial ? kFrameBufferBytes : kFrameBytes);
        if (n == kFrameBytes) {
            DecodeLiveFrame(r);
            CopyLiveData(r);
            ++res.complete;
            onFrame();
        } else {
            ++res.failed;
        }
        Sleep(pauseMs);
    }
    res.seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    return res;
}

// The bare side of one line: a socket or a serial port of its own, on a sensor of its own.
class BareDevice {
public:
    // Connects to `sensor` over `kind`; error() says why not.
    BareDevice(LineKind kind, const SimSensor& sensor) {
        InitWorkingWords(records_);
        if (kind == LineKind::Tcp) {
            tcp_ = std::make_unique<QTcpSocket>();
            tcp_->connectToHost(QStringLiteral("127.0.0.1"), sensor.tcpPort);
            if (!tcp_->waitForConnected(5000)) error_ = tcp_->errorString();
            return;
        }
        const Word baudIndex = kind == LineKind::PtyPaced ? kBaudIndex115200 : 1;
        serial_ = std::make_unique<QSerialPort>(sensor.ptyPath);
        if (!serial_->open(QIODevice::ReadWrite)) {
            error_ = serial_->errorString();
            return;
        }
        serial_->setBaudRate(Transport::BaudRate(baudIndex));
        serial_->setDataBits(QSerialPort::Data8);
        serial_->setParity(QSerialPort::NoParity);
        serial_->setStopBits(QSerialPort::OneStop);
        serial_->setFlowControl(QSerialPort::NoFlowControl);
        serial_->clearError();
    }

    QString error() const { return error_; }

    template <class OnFrame = NoFrameHook>
    LoopResult Run(int frames, int pauseMs, OnFrame onFrame = {}) {
        return tcp_ ? RunBareLoop(*tcp_, records_, frames, pauseMs, onFrame)
                    : RunBareLoop(*serial_, records_, frames, pauseMs, onFrame);
    }

private:
    LinkRecords records_;
    std::unique_ptr<QTcpSocket> tcp_;
    std::unique_ptr<QSerialPort> serial_;
    QString error_;
};

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace varnek::bench
