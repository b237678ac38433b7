// INTERFACEP: choose RS-232 or TCP/IP and their settings, try to reach the sensor, accept the
// settings, change the sensor's baud rate; shows the link status and the sensor's ID.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek {

class HistoryCombo;
class ValueRing;

class ConnectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPanel(QWidget* parent = nullptr);

    ValueRing* interfaceType;  // 0 RS232, 1 TCP/IP
    ValueRing* comPort;        // port numbers; the items list the devices they reach
    QLabel* comPortLabel;
    ValueRing* baudRate;       // BaudIndex 0..4
    QLabel* baudRateLabel;
    HistoryCombo* serverName;  // text field with the server-name history
    QLabel* serverNameLabel;
    QLineEdit* portNumber;     // TCP port as text, at most 31 characters
    QLabel* portNumberLabel;
    QPushButton* buttonTryToConnect;
    QPushButton* buttonAccept;
    QPushButton* buttonChangeBaudrate;
    QLineEdit* status;         // this panel's half of the link status
    // Why the last connection attempt could not open the port or reach the server, in full
    // (the status display ends showing "TIMEOUT"); empty after an attempt that got that far.
    QLabel* failureReason;
    QLineEdit* sensorId;       // ID text copied to the big displays and the recorder panel
};

}  // namespace varnek
