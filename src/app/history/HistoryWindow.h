// The record-history window: a record file (the recorder's own by default, any other through
// OPEN) drawn against date and time, signal groups switched on and off, statistics of a
// selected time range, a jump to the next change of C-No, the picture as PNG or PDF and a
// stretch of lines as CSV. While it is open it follows its file: bytes appended to it are read
// within a second and drawn.
//
// Big files are read in chunks inside the OPEN callback with events processed between them
// (no worker thread); a progress dialog with Cancel appears when reading takes longer than
// progressDelaySeconds, and a cancelled read keeps what was shown before.
//
// The window owns its history through a pointer, so this header needs none of the core's
// history types.
#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTableWidget;

namespace varnek {

class App;
class HistoryPlot;
class Popups;
class RecordHistory;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFollowIntervalMs = 1000;

    explicit HistoryWindow(Popups& popups, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Shows the window (or brings it forward) on `path`; a file other than the one shown is
    // read first.
    void Open(const QString& path);
    // Reads `path` in chunks. True when it was read; false when the operator cancelled (what
    // was shown stays) or the file could not be read (said in the status line and, when
    // `report` is set, in a pop-up).
    bool Load(const QString& path, bool report = false);
    // OPEN: the file dialog, then Load.
    void ChooseFile();
    // Reads what was appended to the file since the last read; a file that got shorter or
    // was replaced is read again from the start.
    void ReadAppended();
    // The next line after the selection (or after the view's left edge) whose C-No differs
    // from the line before it: centred in the view and selected.
    void JumpToColourChange();
    void ExportPng();
    void ExportPdf();
    // The selected lines, or those in view when nothing is selected.
    void ExportCsv();

    const RecordHistory& history() const { return *history_; }
    const QString& filePath() const { return path_; }

    double progressDelaySeconds = 0.3;  // reading longer than this shows the progress dialog
    QString exportDir;                  // where the export dialogs start; the folder chosen last

    QLabel* fileName;
    QPushButton* buttonOpen;
    QList<QCheckBox*> groupBoxes;  // one per signal group, in the plot's order
    HistoryPlot* plot;
    QLabel* status;                // damaged lines, or why the file could not be read
    QTableWidget* stats;           // COUNT, MIN, MAX, MEAN, STD of each visible signal
    QLabel* selectionLabel;        // the selected time range
    QPushButton* buttonJump;
    QPushButton* buttonExportPng;
    QPushButton* buttonExportPdf;
    QPushButton* buttonExportCsv;
    QPushButton* buttonClose;
    QLabel* note;                  // the last jump's or export's outcome

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowLoaded();
    void UpdateStatus();
    void UpdateStats();
    void Watch();
    QString ExportPath(const QString& suffix, const QString& title);
    void ReportWriteFailure(const QString& path, const QString& error);

    Popups& popups_;
    std::unique_ptr<RecordHistory> history_;
    QString path_;
    qint64 offset_ = 0;   // bytes of the file read so far
    QByteArray head_;     // the file's first bytes as read: another file under the name differs
    QString loadError_;
    bool loading_ = false;
    QFileSystemWatcher* watcher_;
    QTimer follow_;
};

// The recorder panel's HISTORY button opens the window on the current record file; the help
// texts of the window's controls.
void ConnectHistoryWindow(App& app, QPushButton* historyButton);
// The window, made on first use (HISTORY), so that the start builds nothing it does not show.
HistoryWindow& TheHistoryWindow(App& app);

}  // namespace varnek
