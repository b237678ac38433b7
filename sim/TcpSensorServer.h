// The simulated sensor behind a TCP server, as a sensor with a network interface (or a
// serial-to-Ethernet converter) offers it. One client at a time: a new connection replaces the
// current one, so a program that reconnects is never locked out by its own stale connection.
//
// In-process use from a test:
//   SensorModel model;
//   TcpSensorServer server(model);
//   ASSERT_TRUE(server.listen());            // 127.0.0.1, a free port
//   ... connect the program under test to 127.0.0.1:server.port() and drive it; the server
//   answers whenever the event loop runs.
#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "sim/SensorEndpoint.h"

namespace varnek::sim {

class TcpSensorServer : public SensorEndpoint {
    Q_OBJECT
public:
    explicit TcpSensorServer(SensorModel& model, QObject* parent = nullptr);
    ~TcpSensorServer() override;

    // port 0 = any free port; see port() for the one chosen.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QHostAddress address() const { return server_.serverAddress(); }
    QString errorString() const { return server_.errorString(); }

    bool hasClient() const { return client_ != nullptr; }
    // Bytes written to the client that the socket has not handed to the system yet.
    qint64 unsentBytes() const { return client_ ? client_->bytesToWrite() : 0; }
    // Closes the current client's connection, as the Disconnect fault does.
    void disconnectClient() { dropConnection(); }

signals:
    void clientConnected();
    void clientDisconnected();

protected:
    bool lineOpen() const override;
    void writeToLine(const QByteArray& bytes) override;
    void dropConnection() override;

private:
    void onNewConnection();
    void onReadyRead();
    void onClientGone(QTcpSocket* socket);

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
};

}  // namespace varnek::sim
