// The main window: navigation buttons, the transfer targets, the operation buttons, the
// branding block, and the two shared areas where the work panels and the display panels
// appear. The window opens at its default size, which is also its smallest; made larger or
// maximised, the display area takes all the room gained and the work area stays as it is.
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace varnek {

class MainPanel : public QWidget {
    Q_OBJECT
public:
    explicit MainPanel(QWidget* parent = nullptr);

    // Positions (top, left) of the two shared areas inside the main panel.
    static constexpr int kWorkTop = 119;
    static constexpr int kWorkLeft = 8;
    static constexpr int kDisplayTop = 63;
    static constexpr int kDisplayLeft = 288;
    static constexpr int kWorkWidth = 272;
    static constexpr int kWorkHeight = 470;
    static constexpr int kDisplayWidth = 744;
    static constexpr int kDisplayHeight = 584;
    // The room right of and below the display area.
    static constexpr int kMargin = 8;
    static constexpr int kDefaultWidth = kDisplayLeft + kDisplayWidth + kMargin;
    static constexpr int kDefaultHeight = kDisplayTop + kDisplayHeight + kMargin;

    // Puts a panel in the work area, at its fixed place and size.
    void PlaceInWorkArea(QWidget* panel);
    // Puts a panel in the display area; it follows the area as the window changes its size.
    void PlaceInDisplayArea(QWidget* panel);
    // The display area at the window's current size.
    QRect DisplayArea() const;

    // Navigation, in the order of their row.
    QPushButton* buttonConnect;
    QPushButton* buttonPara;
    QPushButton* buttonTeachTable;
    QPushButton* buttonColorGroups;
    QPushButton* buttonRecorder;
    QPushButton* buttonCalibrate;
    QPushButton* buttonTableAttr;
    QList<QPushButton*> navigationButtons() const;

    // Transfer targets (toggle buttons) and the operations.
    QPushButton* selectRam;
    QPushButton* selectEeprom;
    QPushButton* selectFile;
    QPushButton* buttonSend;
    QPushButton* buttonGet;
    QPushButton* buttonGo;
    QPushButton* buttonStop;

    // Branding block: background decoration, logo picture and the texts DrawBranding creates.
    QFrame* decoration;
    QLabel* logo;
    QList<QLabel*> brandTexts;

signals:
    void closeRequested();  // the operator closes the main window
    void resized();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> displayPanels_;
};

}  // namespace varnek
