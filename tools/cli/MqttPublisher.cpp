/*
 * Publishes to an MQTT broker through libmosquitto, driven entirely by the Qt event loop rather
 * than a libmosquitto thread. Each connection attempt first probes the host with a QTcpSocket,
 * then makes a fresh client. Socket notifiers drive reads and writes, and a one-second timer
 * drives libmosquitto's housekeeping. libmosquitto's callbacks only record results in fields;
 * Service acts on those fields after each loop turn. A failure after the first success leads to a
 * retry on a doubling timer; a failure before it stops the publisher. Finish publishes a retained
 * "offline" and then disconnects. The owner hears of these events through onStartFailed, onNote,
 * onConnected and Finish's callback.
 */
#include "tools/cli/MqttPublisher.h"

#include <mosquitto.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace varnek::cli {
namespace {

constexpr int kKeepAliveSeconds = 15;
constexpr int kMiscPeriodMs = 1000;
constexpr int kConnackTimeoutMs = 10000;
constexpr int kLastStatusTimeoutMs = 3000;
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

void InitLibrary() {
    // A function-local static, so mosquitto_lib_init runs only once however many publishers are
    // made.
    static const int once = mosquitto_lib_init();
    (void)once;
}

// libmosquitto's reason for `rc`, errno's text for a failed system call.
QString ErrorText(int rc, int savedErrno) {
    // MOSQ_ERR_ERRNO puts the cause in errno. The caller therefore passes the value it captured
    // right after the failing call.
    if (rc == MOSQ_ERR_ERRNO) return QString::fromLocal8Bit(std::strerror(savedErrno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

}  // namespace

MqttPublisher::MqttPublisher(const BrokerSettings& broker, const QString& statusTopic,
                             QObject* parent)
    : QObject(parent),
      broker_(broker),
      statusTopic_(statusTopic.toUtf8()),
      misc_(new QTimer(this)),
      retry_(new QTimer(this)),
      deadline_(new QTimer(this)) {
    InitLibrary();
    misc_->setInterval(kMiscPeriodMs);
    // Calls mosquitto_loop_misc once a second, which keeps the connection alive within the
    // keep-alive period.
    connect(misc_, &QTimer::timeout, this, [this] { Service(false, false); });
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &MqttPublisher::Connect);
    deadline_->setSingleShot(true);
    // The deadline timer has two uses. While finishing, it limits the wait for the offline status,
    // and when it expires the publisher disconnects anyway. Otherwise it limits a whole connection
    // attempt.
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (state_ == State::Finishing)
            Disconnect();
        else
            Failed(QStringLiteral("no answer to the connection within %1 s")
                       .arg(kConnackTimeoutMs / 1000));
    });
}

MqttPublisher::~MqttPublisher() {
    // Frees the client and notifiers; the finish callback is not called from here.
    Drop();
}

QString MqttPublisher::brokerText() const {
    const QString host =
        broker_.host.contains(u':') ? QStringLiteral("[%1]").arg(broker_.host) : broker_.host;
    return QStringLiteral("%1:%2").arg(host).arg(broker_.port);
}

void MqttPublisher::Start() {
    // Acts only from Idle. Later attempts start from retry_ and not from Start.
    if (state_ == State::Idle) Connect();
}

void MqttPublisher::OnConnect(mosquitto*, void* self, int rc) {
    // Only records the code, with -1 meaning none pending. Service passes it to Connected after
    // the loop call has returned.
    static_cast<MqttPublisher*>(self)->connack_ = rc;
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    // A disconnect that mosquitto_disconnect asked for reports success and is not kept as a loss.
    if (rc != MOSQ_ERR_SUCCESS) p->lostRc_ = rc;
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<MqttPublisher*>(self);
    // Clamped so that a report arriving after pending_ was reset never drives the count negative.
    p->pending_ = std::max(0, p->pending_ - 1);
    // offlineMid_ is set by Finish. Once that message is reported, Service disconnects without
    // waiting for the deadline.
    if (mid == p->offlineMid_) p->offlineSent_ = true;
}

// Each attempt first reaches the broker's host with a TCP connection of the event loop's own,
// and only then lets libmosquitto connect (which blocks until the host answers): a host that
// swallows the connection would otherwise hold the whole loop, every sensor's link with it, for
// the system's connect time-out of about two minutes. The attempt has kConnackTimeoutMs in all.
void MqttPublisher::Connect() {
    // Dropping first ensures no earlier probe or client outlives the new attempt.
    Drop();
    state_ = State::Connecting;
    probe_ = new QTcpSocket(this);
    // While the probe is connecting, the state stays Connecting; only ConnectClient creates the
    // MQTT client.
    connect(probe_, &QTcpSocket::connected, this, [this] {
        DropProbe();
        ConnectClient();
    });
    connect(probe_, &QTcpSocket::errorOccurred, this, [this] {
        // The text is read before Failed drops the probe.
        const QString why = probe_->errorString();
        Failed(why);
    });
    // One deadline covers both the probe and the MQTT handshake. It is stopped only by Connected
    // or Drop.
    deadline_->start(kConnackTimeoutMs);
    probe_->connectToHost(broker_.host, quint16(broker_.port));
}

void MqttPublisher::DropProbe() {
    if (probe_ == nullptr) return;
    // Its signals are disconnected first so that abort reaches no slot here. The socket is freed
    // with deleteLater because this may run inside its own `connected` signal.
    probe_->disconnect(this);
    probe_->abort();
    std::exchange(probe_, nullptr)->deleteLater();
}

// libmosquitto's own error lines: a TLS failure names its cause (an unknown authority, a
// certificate for another host) only there.
void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    // Only error-level lines are kept, and each one replaces the previous.
    if (level == MOSQ_LOG_ERR && text != nullptr)
        static_cast<MqttPublisher*>(self)->lastError_ = QString::fromUtf8(text);
}

QString MqttPublisher::WithLastError(const QString& why) const {
    return lastError_.isEmpty() ? why : QStringLiteral("%1 (%2)").arg(why, lastError_);
}

// A fresh client for each attempt: nothing of a lost connection (queued or in-flight messages)
// is carried into the next one.
void MqttPublisher::ConnectClient() {
    // Clean session with a library-chosen id. `this` is the user data that the static callbacks
    // cast back.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (mosq_ == nullptr) {
        Failed(QStringLiteral("no MQTT client could be made"));
        return;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The in-flight limit equals kMaxPending, the same bound that PublishFrame checks before
    // publishing.
    mosquitto_max_inflight_messages_set(mosq_, kMaxPending);
    if (!broker_.user.isEmpty())
        mosquitto_username_pw_set(mosq_, broker_.user.toUtf8().constData(),
                                  broker_.password.toUtf8().constData());
    if (!broker_.caFile.isEmpty()) {
        const int rc = mosquitto_tls_set(mosq_, QFile::encodeName(broker_.caFile).constData(),
                                         nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            Failed(QStringLiteral("TLS with %1: %2").arg(broker_.caFile, ErrorText(rc, errno)));
            return;
        }
    }
    // The will makes the broker publish a retained "offline" at QoS 1 to the status topic if the
    // connection ends without a clean disconnect.
    mosquitto_will_set(mosq_, statusTopic_.constData(), int(std::strlen(kOffline)), kOffline, 1,
                       true);
    mosquitto_connect_callback_set(mosq_, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttPublisher::OnPublish);
    mosquitto_log_callback_set(mosq_, &MqttPublisher::OnLog);
    // Reset for each attempt, so results reported for an earlier client cannot act on this one.
    lastError_.clear();
    connack_ = -1;
    lostRc_ = MOSQ_ERR_SUCCESS;
    // The blocking connect: libmosquitto's asynchronous one needs its own thread. The host has
    // just answered the probe, so it returns at once; the MQTT handshake that follows runs in
    // the event loop.
    errno = 0;
    const int rc = mosquitto_connect(mosq_, broker_.host.toUtf8().constData(), broker_.port,
                                     kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        Failed(WithLastError(ErrorText(rc, errno)));
        return;
    }
    // Both notifiers watch the one socket. WatchWrites enables the writer only while libmosquitto
    // has output queued, since a writable socket would otherwise trigger it on every turn.
    const int fd = mosquitto_socket(mosq_);
    reader_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(reader_.get(), &QSocketNotifier::activated, this, [this] { Service(true, false); });
    writer_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(writer_.get(), &QSocketNotifier::activated, this, [this] { Service(false, true); });
    WatchWrites();
    misc_->start();
}

// One turn of libmosquitto's loop; then what its callbacks reported is acted on here, outside
// them (a client must not be destroyed from within its own callback).
void MqttPublisher::Service(bool read, bool write) {
    if (mosq_ == nullptr) return;
    errno = 0;
    int rc = MOSQ_ERR_SUCCESS;
    if (read)
        rc = mosquitto_loop_read(mosq_, 1);
    else if (write)
        rc = mosquitto_loop_write(mosq_, 1);
    else
        rc = mosquitto_loop_misc(mosq_);
    // Saved right after the loop call, before Connected and the owner's callbacks can change
    // errno.
    const int savedErrno = errno;
    if (connack_ >= 0) {
        const int connack = connack_;
        connack_ = -1;
        Connected(connack);
        // A refused connection can drop the client inside Connected, so nothing more can be done
        // with it.
        if (mosq_ == nullptr) return;
    }
    // A loss reported through the disconnect callback counts as a failure even when the loop call
    // itself succeeded.
    if (rc == MOSQ_ERR_SUCCESS && lostRc_ != MOSQ_ERR_SUCCESS) rc = lostRc_;
    if (rc != MOSQ_ERR_SUCCESS) {
        Failed(rc == MOSQ_ERR_CONN_LOST ? QStringLiteral("the connection was lost")
                                        : WithLastError(ErrorText(rc, savedErrno)));
        return;
    }
    // Once the offline status is acknowledged, the publisher disconnects at once instead of
    // waiting for the deadline.
    if (state_ == State::Finishing && offlineSent_) {
        Disconnect();
        return;
    }
    // Checked again after every turn, since a read can queue output such as acknowledgements.
    WatchWrites();
}

void MqttPublisher::Connected(int rc) {
    if (rc != 0) {
        const QString why = QString::fromUtf8(mosquitto_connack_string(rc));
        // A refusal before any success stops the publisher for good; a refusal later goes through
        // Failed and is retried.
        if (!everConnected_) {
            Drop();
            state_ = State::Stopped;
            if (onStartFailed)
                onStartFailed(
                    QStringLiteral("broker %1 refused the connection: %2").arg(brokerText(), why));
            return;
        }
        Failed(why);
        return;
    }
    deadline_->stop();
    state_ = State::Connected;
    // A success resets the back-off to its first delay.
    retrySeconds_ = kFirstRetrySeconds;
    if (everConnected_ && onNote)
        onNote(QStringLiteral("broker %1 is back; %2 frames were dropped while it was away")
                   .arg(brokerText())
                   .arg(droppedInOutage_));
    everConnected_ = true;
    droppedInOutage_ = 0;
    // The status is published on each connect. Being retained, it replaces the "offline" that the
    // will may have left.
    PublishStatus();
    if (onConnected) onConnected();
}

void MqttPublisher::Failed(const QString& why) {
    const bool wasConnected = state_ == State::Connected;
    const bool finishing = state_ == State::Finishing;
    Drop();
    // A failure while finishing ends the publisher instead of scheduling a retry.
    if (finishing) {
        Disconnect();
        return;
    }
    if (state_ == State::Stopped) return;
    if (!everConnected_) {
        state_ = State::Stopped;
        if (onStartFailed)
            onStartFailed(QStringLiteral("cannot reach broker %1: %2").arg(brokerText(), why));
        return;
    }
    state_ = State::Waiting;
    if (onNote)
        onNote(wasConnected ? QStringLiteral("broker %1 lost (%2); trying again in %3 s, frames "
                                             "are dropped meanwhile")
                                  .arg(brokerText(), why)
                                  .arg(retrySeconds_)
                            : QStringLiteral("broker %1 not reachable (%2); trying again in %3 s")
                                  .arg(brokerText(), why)
                                  .arg(retrySeconds_));
    // The note names the delay about to be used. The next failure waits twice as long, up to
    // kLastRetrySeconds.
    retry_->start(retrySeconds_ * 1000);
    retrySeconds_ = std::min(retrySeconds_ * 2, kLastRetrySeconds);
}

// Ends the client and forgets what waited in it. The notifiers go later: this may run from
// within one of their own signals.
void MqttPublisher::Drop() {
    DropProbe();
    // Disabled and disconnected at once, so no further Service call comes from them; they are
    // freed later.
    for (std::unique_ptr<QSocketNotifier>* n : {&reader_, &writer_})
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->disconnect(this);
            n->release()->deleteLater();
        }
    misc_->stop();
    deadline_->stop();
    if (mosq_ != nullptr) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    // A new client has nothing in flight, so the count starts again from 0.
    pending_ = 0;
}

void MqttPublisher::WatchWrites() {
    // The writer is enabled only while libmosquitto reports output waiting to be written.
    if (writer_ && mosq_ != nullptr) writer_->setEnabled(mosquitto_want_write(mosq_));
}

bool MqttPublisher::Publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                            int* mid) {
    if (mosq_ == nullptr) return false;
    const QByteArray t = topic.toUtf8();
    // Counted before the call: a QoS 0 message may be written, and reported, within it.
    ++pending_;
    int m = 0;
    const int rc = mosquitto_publish(mosq_, &m, t.constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        // The count made before the call is undone, since nothing was queued.
        pending_ = std::max(0, pending_ - 1);
        return false;
    }
    if (mid != nullptr) *mid = m;
    WatchWrites();
    return true;
}

void MqttPublisher::PublishStatus() {
    Publish(QString::fromUtf8(statusTopic_), QByteArray(online_ ? kOnline : kOffline), 1, true);
}

void MqttPublisher::SetOnline(bool online) {
    online_ = online;
    // When not connected, the value is only stored; Connected publishes it on the next connection.
    if (state_ == State::Connected) PublishStatus();
}

bool MqttPublisher::PublishFrame(const QString& topic, const QByteArray& payload) {
    // A frame is dropped, never queued, while not connected or while kMaxPending messages are
    // unacknowledged. droppedInOutage_ is reported and reset on the next connect.
    if (state_ != State::Connected || pending_ >= kMaxPending ||
        !Publish(topic, payload, broker_.qos, false)) {
        ++dropped_;
        ++droppedInOutage_;
        return false;
    }
    return true;
}

void MqttPublisher::PublishRetained(const QString& topic, const QByteArray& payload) {
    // Skipped silently unless connected.
    if (state_ == State::Connected) Publish(topic, payload, 1, true);
}

void MqttPublisher::Finish(std::function<void()> done) {
    finished_ = std::move(done);
    // Stopping the retry keeps a scheduled reconnect from starting after Finish.
    retry_->stop();
    // Cleared so that no later status publication says "online".
    online_ = false;
    if (state_ == State::Connected) {
        state_ = State::Finishing;
        offlineSent_ = false;
        if (Publish(QString::fromUtf8(statusTopic_), QByteArray(kOffline), 1, true, &offlineMid_)) {
            // Whichever comes first ends the wait: Service seeing offlineSent_, or this deadline.
            deadline_->start(kLastStatusTimeoutMs);
            return;
        }
    }
    // Not connected, or the offline status could not be queued: the publisher stops at once.
    Disconnect();
}

void MqttPublisher::Disconnect() {
    if (mosq_ != nullptr && state_ == State::Finishing) {
        // A clean disconnect is sent only when finishing. loop_write pushes it out before Drop
        // destroys the client, so the broker drops the will instead of publishing it.
        mosquitto_disconnect(mosq_);
        mosquitto_loop_write(mosq_, 1);
    }
    Drop();
    state_ = State::Stopped;
    // The callback runs on a later event-loop turn, not inside the caller. std::exchange clears it
    // so it can run only once.
    if (finished_) QTimer::singleShot(0, this, std::exchange(finished_, {}));
}

}  // namespace varnek::cli
