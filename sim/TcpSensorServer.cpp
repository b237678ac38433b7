/*
 * Serves the simulated sensor to one TCP client at a time. listen() starts the server together
 * with the base class's trigger clock, each accepted connection replaces the current client, and
 * bytes read from the client go to receiveBytes(). The base class sends through writeToLine().
 * Whether the server drops the client or the peer closes, client_ is cleared, the line is reset
 * and clientDisconnected is emitted.
 */
#include "sim/TcpSensorServer.h"

namespace varnek::sim {

TcpSensorServer::TcpSensorServer(SensorModel& model, QObject* parent)
    : SensorEndpoint(model, parent) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpSensorServer::onNewConnection);
}

TcpSensorServer::~TcpSensorServer() {
    close();
}

bool TcpSensorServer::listen(const QHostAddress& address, quint16 port) {
    if (!server_.listen(address, port)) return false;
    startTriggerClock();
    return true;
}

void TcpSensorServer::close() {
    stopTriggerClock();
    server_.close();
    dropConnection();
}

bool TcpSensorServer::lineOpen() const {
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

void TcpSensorServer::writeToLine(const QByteArray& bytes) {
    if (client_) client_->write(bytes);
}

void TcpSensorServer::dropConnection() {
    resetLine();
    if (!client_) return;
    QTcpSocket* socket = client_;
    client_ = nullptr;
    // Detaching this object's connections first keeps the socket's later disconnected signal from
    // reaching onClientGone, so clientDisconnected is emitted only once, here.
    socket->disconnect(this);
    socket->disconnectFromHost();  // sends what is queued, then closes
    socket->deleteLater();
    emit clientDisconnected();
}

void TcpSensorServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        dropConnection();  // the newest client wins
        client_ = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // no Nagle pause
        connect(socket, &QTcpSocket::readyRead, this, &TcpSensorServer::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onClientGone(socket); });
        emit clientConnected();
        // Bytes that arrived before readyRead was connected would otherwise wait until more data
        // triggers the signal again.
        if (socket->bytesAvailable() > 0) onReadyRead();
    }
}

void TcpSensorServer::onReadyRead() {
    if (client_) receiveBytes(client_->readAll());
}

void TcpSensorServer::onClientGone(QTcpSocket* socket) {
    // A socket that is no longer the current client was already cleaned up by dropConnection, so
    // it is ignored here.
    if (socket != client_) return;
    resetLine();
    client_ = nullptr;
    socket->deleteLater();
    emit clientDisconnected();
}

}  // namespace varnek::sim
