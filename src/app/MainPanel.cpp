#include "app/MainPanel.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "toolkit/Colours.h"

namespace varnek {
namespace {

QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int w, int h = 24) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    b->setFocusPolicy(Qt::TabFocus);
    QFont font = b->font();
    font.setPointSize(8);
    b->setFont(font);
    SetButtonColor(b, kLightGrey);
    return b;
}

// The key works in every window of the program (the mean-value teach panel, the big displays,
// the 3-sides view, ...), not only in this one, and clicks the button at once (F12 stops a
// loop before its next frame). Owned by the button, it does nothing while the busy state dims
// the button.
void ApplicationKey(QPushButton* button, Qt::Key key) {
    auto* shortcut = new QShortcut(QKeySequence(key), button);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
}

// The band of the branding block across the top of the window.
constexpr int kDecorationHeight = 58;

}  // namespace

MainPanel::MainPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MAINP"));
    setWindowTitle(QStringLiteral("VARNEK-Zodaz V6.4"));
    decoration = new QFrame(this);
    decoration->setGeometry(0, 0, kDefaultWidth, kDecorationHeight);
    decoration->setAutoFillBackground(true);
    logo = new QLabel(this);
    logo->setVisible(false);
    setMinimumSize(kDefaultWidth, kDefaultHeight);
    resize(kDefaultWidth, kDefaultHeight);

    // Seven navigation buttons in two rows above the work area.
    const int navW = 66;
    const int navH = 24;
    buttonConnect = MakeButton(this, QStringLiteral("CONNECT"), kWorkLeft, 64, navW, navH);
    buttonPara = MakeButton(this, QStringLiteral("PARA"), kWorkLeft + 68, 64, navW, navH);
    buttonTeachTable = MakeButton(this, QStringLiteral("TEACH"), kWorkLeft + 136, 64, navW, navH);
    buttonColorGroups = MakeButton(this, QStringLiteral("GROUPS"), kWorkLeft + 204, 64, navW, navH);
    buttonRecorder = MakeButton(this, QStringLiteral("RECORD"), kWorkLeft, 90, navW, navH);
    buttonCalibrate = MakeButton(this, QStringLiteral("CALIB"), kWorkLeft + 68, 90, navW, navH);
    buttonTableAttr = MakeButton(this, QStringLiteral("TAB ATTR"), kWorkLeft + 136, 90, navW, navH);

    // Transfer targets and operations below the work area.
    const int y1 = kWorkTop + kWorkHeight + 6;
    selectRam = MakeButton(this, QStringLiteral("RAM"), kWorkLeft, y1, 88);
    selectEeprom = MakeButton(this, QStringLiteral("EEPROM"), kWorkLeft + 92, y1, 88);
    selectFile = MakeButton(this, QStringLiteral("FILE"), kWorkLeft + 184, y1, 88);
    for (QPushButton* b : {selectRam, selectEeprom, selectFile}) b->setCheckable(true);
    selectRam->setChecked(true);

    const int y2 = y1 + 30;
    buttonSend = MakeButton(this, QStringLiteral("SEND F9"), kWorkLeft, y2, 66, 30);
    buttonGet = MakeButton(this, QStringLiteral("GET F10"), kWorkLeft + 68, y2, 66, 30);
    buttonGo = MakeButton(this, QStringLiteral("GO F11"), kWorkLeft + 136, y2, 66, 30);
    buttonStop = MakeButton(this, QStringLiteral("STOP F12"), kWorkLeft + 204, y2, 68, 30);
    ApplicationKey(buttonSend, Qt::Key_F9);
    ApplicationKey(buttonGet, Qt::Key_F10);
    ApplicationKey(buttonGo, Qt::Key_F11);
    ApplicationKey(buttonStop, Qt::Key_F12);
}

QList<QPushButton*> MainPanel::navigationButtons() const {
    return {buttonConnect, buttonPara, buttonTeachTable, buttonColorGroups,
            buttonRecorder, buttonCalibrate, buttonTableAttr};
}

void MainPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested();
}

void MainPanel::PlaceInWorkArea(QWidget* panel) {
    panel->setGeometry(kWorkLeft, kWorkTop, kWorkWidth, kWorkHeight);
}

void MainPanel::PlaceInDisplayArea(QWidget* panel) {
    displayPanels_.append(panel);
    panel->setGeometry(DisplayArea());
}

QRect MainPanel::DisplayArea() const {
    return {kDisplayLeft, kDisplayTop, width() - kDisplayLeft - kMargin, height() - kDisplayTop - kMargin};
}

void MainPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    decoration->resize(width(), kDecorationHeight);
    for (QWidget* panel : displayPanels_) panel->setGeometry(DisplayArea());
    emit resized();
}

}  // namespace varnek
