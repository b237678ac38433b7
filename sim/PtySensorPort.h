// The simulated sensor on a pseudo-terminal: slavePath() is a serial device the program opens
// like a real port (QSerialPort, 8N1). The sensor drives the master side.
//
// A slave descriptor stays open for the object's lifetime: without it, the master reads EIO
// whenever the program has its side closed (between a close and a re-open).
//
// Baud check (default on): the line settings of a pseudo-terminal pair are those of the slave
// and tcgetattr() on the master reports them, so the sensor sees the rate the program set.
// When it differs from the model's baud index the sensor does not understand the requests:
// they are recorded as garbled and get no answer, as with a real sensor at another rate.
// Limitation: rates set through a non-standard divisor (BOTHER) are not decoded and count as
// a mismatch.
//
// Pacing (default off): a pseudo-terminal moves bytes instantly; paced, each request is taken
// to have needed its wire time and answers leave at the byte rate of the model's baud index
// (10 bits per byte), so serial timing is realistic.
//
// Nobody may be reading while the program has the port closed: output the line cannot take
// (its buffer full) is dropped, like bits on a line without a listener. Frames sent while the
// port was closed wait in the line's buffer until the program flushes its input.
//
// In-process use from a test:
//   SensorModel model;
//   PtySensorPort pty(model);
//   ASSERT_TRUE(pty.open());
//   QSerialPort port(pty.slavePath());  port.setBaudRate(19200);  port.open(...);
#pragma once

#include <QSocketNotifier>
#include <QString>
#include <memory>

#include "sim/SensorEndpoint.h"

namespace varnek::sim {

class PtySensorPort : public SensorEndpoint {
    Q_OBJECT
public:
    explicit PtySensorPort(SensorModel& model, QObject* parent = nullptr);
    ~PtySensorPort() override;

    bool open();
    void close();
    bool isOpen() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    QString errorString() const { return error_; }

    void setPaced(bool on) { setPacedOutput(on); }
    bool isPaced() const { return pacedOutput(); }
    void setCheckBaud(bool on) { checkBaud_ = on; }
    bool checksBaud() const { return checkBaud_; }

    // The baud rate the program has set on its side; 0 when it is not one of the five rates
    // (or the line is closed).
    int lineBaudRate() const;

protected:
    bool lineOpen() const override { return master_ >= 0; }
    void writeToLine(const QByteArray& bytes) override;
    void dropConnection() override;
    bool lineUnderstood() const override;

private:
    void onReadable();

    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QString error_;
    bool checkBaud_ = true;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace varnek::sim
