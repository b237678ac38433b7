// One MQTT client connection for publish, over libmosquitto, driven by the Qt event loop: the
// socket is watched with QSocketNotifiers (mosquitto_loop_read / mosquitto_loop_write) and a
// one-second timer runs mosquitto_loop_misc (keep-alive). No thread of libmosquitto's own, so
// that the many clients of fleet publish live in one event loop beside the sensors' links, and
// every callback runs on the loop's thread.
//
// The client keeps a retained status ("online"/"offline", with "offline" as the last will) and
// tells its owner each time the broker has accepted it, so that the retained parameters can go
// out again. A lost broker is tried again after 1 s, doubling to 30 s, each attempt with a fresh
// libmosquitto client; frames offered meanwhile are dropped and counted, and at most kMaxPending
// messages wait for the broker at a time, so that memory stays bounded whatever the broker does.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTcpSocket;
class QTimer;
struct mosquitto;

namespace varnek::cli {

struct BrokerSettings {
    QString host;
    int port = 1883;
    QString user;  // empty: none
    QString password;
    QString caFile;  // TLS when set
    int qos = 0;     // of the frames
};

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    // Messages handed to libmosquitto that the broker has not taken yet (QoS 1: acknowledged;
    // QoS 0: written to the socket); also libmosquitto's in-flight limit.
    static constexpr int kMaxPending = 20;
    static constexpr int kFirstRetrySeconds = 1;
    static constexpr int kLastRetrySeconds = 30;

    MqttPublisher(const BrokerSettings& broker, const QString& statusTopic,
                  QObject* parent = nullptr);
    ~MqttPublisher() override;

    // A line for the error output (lost, not reachable, back), without the program's name.
    std::function<void(const QString&)> onNote;
    // Each time the broker has accepted the connection; the status has been published.
    std::function<void()> onConnected;
    // The first connection failed (unreachable, refused, bad user name or password): one line.
    // Nothing is tried again.
    std::function<void(const QString&)> onStartFailed;

    void Start();
    bool connected() const { return state_ == State::Connected; }
    // The broker as messages name it: "HOST:PORT".
    QString brokerText() const;

    // The retained status; published now when connected, and after each connect.
    void SetOnline(bool online);
    // A frame at the frames' QoS: false (dropped and counted) while the broker is away or
    // kMaxPending messages still wait.
    bool PublishFrame(const QString& topic, const QByteArray& payload);
    // A retained message at QoS 1, when connected (else it is for onConnected to send again).
    void PublishRetained(const QString& topic, const QByteArray& payload);
    // Publishes "offline" and disconnects once the broker has it (at most 3 s); `done` runs from
    // the event loop afterwards. Nothing is tried again.
    void Finish(std::function<void()> done);

    long long dropped() const { return dropped_; }

private:
    enum class State { Idle, Connecting, Connected, Waiting, Finishing, Stopped };

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    QString WithLastError(const QString& why) const;

    void Connect();
    void ConnectClient();
    void DropProbe();
    void Connected(int rc);
    void Failed(const QString& why);
    void Drop();
    void Service(bool read, bool write);
    void WatchWrites();
    bool Publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                 int* mid = nullptr);
    void PublishStatus();
    void Disconnect();

    BrokerSettings broker_;
    QByteArray statusTopic_;
    State state_ = State::Idle;
    bool everConnected_ = false;
    bool online_ = false;
    mosquitto* mosq_ = nullptr;
    QTcpSocket* probe_ = nullptr;  // reaching the host before libmosquitto connects
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    QTimer* misc_;
    QTimer* retry_;
    QTimer* deadline_;  // the host and CONNACK, or the last status while finishing
    int retrySeconds_ = kFirstRetrySeconds;
    int pending_ = 0;
    long long dropped_ = 0;
    long long droppedInOutage_ = 0;
    int offlineMid_ = -1;
    // What the callbacks reported during one turn of libmosquitto's loop.
    int connack_ = -1;  // the broker's answer to the connection, -1: none yet
    int lostRc_ = 0;    // why the connection ended, 0: it did not
    bool offlineSent_ = false;
    QString lastError_;  // libmosquitto's last error line of this attempt
    std::function<void()> finished_;
};

}  // namespace varnek::cli
