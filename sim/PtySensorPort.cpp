/*
 * Runs the simulated sensor's line over a pseudo-terminal pair. open() creates master and slave,
 * sets the slave raw at the model's rate and watches the master with a socket notifier, so
 * onReadable() hands what arrives to the base class's receiveBytes(). Answers come back through
 * writeToLine() on the non-blocking master. close() stops the base class's clocks, discards
 * pending line state and closes both descriptors; open() calls it first, so each open gives a
 * fresh pair with a new slave path.
 */
#include "sim/PtySensorPort.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varnek::sim {

namespace {

// Only the five listed rates map to termios constants; any other value gives B0.
speed_t speedConstant(int baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

// Any other speed gives 0, which lineUnderstood() then treats as a mismatch whenever the baud
// check is on.
int baudOf(speed_t s) {
    switch (s) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

// Reads errno when called, so it must come straight after the failing call.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PtySensorPort::PtySensorPort(SensorModel& model, QObject* parent) : SensorEndpoint(model, parent) {}

PtySensorPort::~PtySensorPort() {
    close();
}

bool PtySensorPort::open() {
    close();
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error_ = systemError("openpty");
        // Both descriptors go back to -1 so that isOpen() reports closed and close() touches
        // nothing.
        master_ = slave_ = -1;
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

    // Raw 8N1 without echo, at the sensor's rate, until the program sets its own.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    // CLOCAL ignores modem control lines and CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    // For example, a baud index whose rate is 19200 sets B19200 in both directions.
    const speed_t speed = speedConstant(SensorModel::baudRate(model().baudIndex()));
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(slave_, TCSANOW, &t);

    slavePath_ = QString::fromLocal8Bit(name);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtySensorPort::onReadable);
    error_.clear();
    // The trigger and garbage clocks run only while a pair is open; close() stops them.
    startTriggerClock();
    return true;
}

void PtySensorPort::close() {
    // The clocks stop before the descriptors close, so no tick can queue output for a closed line.
    stopTriggerClock();
    resetLine();
    notifier_.reset();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

int PtySensorPort::lineBaudRate() const {
    if (master_ < 0) return 0;
    termios t{};
    if (::tcgetattr(master_, &t) != 0) return 0;
    return baudOf(::cfgetospeed(&t));
}

bool PtySensorPort::lineUnderstood() const {
    // With the check off, every request counts as understood whatever rate the program set.
    return !checkBaud_ || lineBaudRate() == SensorModel::baudRate(model().baudIndex());
}

void PtySensorPort::onReadable() {
    QByteArray bytes;
    char buf[512];
    for (;;) {
        // The master is non-blocking, so this drains everything available and stops on end of data
        // or an error other than EINTR.
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: all read. (EIO cannot happen while our slave descriptor is open.)
    }
    // All bytes from one notification go in one call, so frames within it share one arrival time;
    // an empty read is ignored there.
    receiveBytes(bytes);
}

void PtySensorPort::writeToLine(const QByteArray& bytes) {
    qsizetype done = 0;
    // The master_ test ends the loop once the line is closed.
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n =
            ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // buffer full: nobody is reading, the rest is lost
    }
}

void PtySensorPort::dropConnection() {
    // A serial line cannot be hung up from the sensor's side: the answer is lost.
    resetLine();
}

}  // namespace varnek::sim
