/*
 * Builds the INTERFACE panel as a two-column grid, with labels on the left and controls on the
 * right, adding rows top to bottom through a running row counter. Each label is tied to its
 * control with Buddy. The controls stay public members, so the connection code reads their values
 * and connects their buttons directly.
 */
#include "app/connection/ConnectionPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "toolkit/Buddy.h"
#include "toolkit/Colours.h"
#include "toolkit/ElidedText.h"
#include "toolkit/HistoryCombo.h"
#include "toolkit/ValueRing.h"

namespace varnek {

ConnectionPanel::ConnectionPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("INTERFACEP"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto* title = new QLabel(QStringLiteral("<b>INTERFACE</b>"), this);
    grid->addWidget(title, row++, 0, 1, 2);

    // The items carry values 0 and 1, and those values, not the texts, are what GetValue returns.
    interfaceType = new ValueRing(this);
    interfaceType->AddItem(QStringLiteral("RS232"), 0);
    interfaceType->AddItem(QStringLiteral("TCP/IP"), 1);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("PROTOCOL"), this), interfaceType), row, 0);
    grid->addWidget(interfaceType, row++, 1);

    // Items carry the device path, often longer than the box: shortened in the middle.
    comPort = new ElidedRing(this);
    comPortLabel = new QLabel(QStringLiteral("COM-PORT"), this);
    grid->addWidget(Buddy(comPortLabel, comPort), row, 0);
    grid->addWidget(comPort, row++, 1);

    baudRate = new ValueRing(this);
    const char* const rates[] = {"9600", "19200", "38400", "57600", "115200"};
    // Each item's value is its index into rates, so 9600 is 0 and 115200 is 4. SetValue(1) below
    // therefore opens at 19200, the same baud index 1 the link falls back to without a settings
    // file.
    for (int i = 0; i < 5; ++i) baudRate->AddItem(QString::fromLatin1(rates[i]), static_cast<Word>(i));
    baudRate->SetValue(1);
    baudRateLabel = new QLabel(QStringLiteral("BAUDRATE"), this);
    grid->addWidget(Buddy(baudRateLabel, baudRate), row, 0);
    grid->addWidget(baudRate, row++, 1);

    serverName = new HistoryCombo(this);
    serverName->SetMaxLength(255);  // as "ComSettings.cfg" allows; the history keeps 99
    serverNameLabel = new QLabel(QStringLiteral("SERVER"), this);
    grid->addWidget(Buddy(serverNameLabel, serverName), row, 0);
    grid->addWidget(serverName, row++, 1);

    portNumber = new QLineEdit(this);
    portNumber->setMaxLength(31);
    portNumberLabel = new QLabel(QStringLiteral("PORT"), this);
    grid->addWidget(Buddy(portNumberLabel, portNumber), row, 0);
    grid->addWidget(portNumber, row++, 1);

    buttonTryToConnect = new QPushButton(QStringLiteral("TRY TO CONNECT"), this);
    buttonAccept = new QPushButton(QStringLiteral("ACCEPT"), this);
    buttonChangeBaudrate = new QPushButton(QStringLiteral("CHANGE BAUDRATE"), this);
    // Each button takes a full-width row of its own, in this order, all in light grey.
    for (QPushButton* b : {buttonTryToConnect, buttonAccept, buttonChangeBaudrate}) {
        SetButtonColor(b, kLightGrey);
        grid->addWidget(b, row++, 0, 1, 2);
    }

    // The status shows the sensor's identification (up to 36 characters): the field takes the
    // panel's whole width, under its label.
    status = new QLineEdit(this);
    status->setReadOnly(true);
    // The STATUS label spans both columns on one row and the field spans both on the next, which
    // is why row advances twice.
    grid->addWidget(Buddy(new QLabel(QStringLiteral("STATUS"), this), status), row++, 0, 1, 2);
    grid->addWidget(status, row++, 0, 1, 2);

    failureReason = new QLabel(this);
    failureReason->setWordWrap(true);  // device or server and the system's words: often long
    failureReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureReason->setAccessibleName(QStringLiteral("REASON"));
    // Top alignment keeps the label level with the first line when the reason wraps over several
    // lines.
    grid->addWidget(new QLabel(QStringLiteral("REASON"), this), row, 0, Qt::AlignTop);
    grid->addWidget(failureReason, row++, 1);

    sensorId = new QLineEdit(this);
    sensorId->setMaxLength(60);
    grid->addWidget(Buddy(new QLabel(QStringLiteral("SENSOR ID"), this), sensorId), row, 0);
    grid->addWidget(sensorId, row++, 1);

    // The stretch on the empty row after the last control takes any extra height, so the controls
    // stay packed at the top. Column 1's stretch gives the extra width to the controls, not to the
    // labels.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

}  // namespace varnek
