// The protocol trace window for service staff (Ctrl+T from any window of the program): every
// frame sent and received with its time, direction, command name and 18 words, answer
// time-outs and dropped bytes, while the window is open. The list keeps the last 10,000 lines;
// new reports are collected as they happen (a copy into a fixed buffer, nothing allocated) and
// added to the list in batches by a timer, so that an open trace barely touches the live loop.
// With the window closed, nothing is collected (minimized, it goes on). Clear empties the list;
// Save writes it as a text file (written whole or not at all).
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/Trace.h"

class QLabel;
class QPushButton;
class QTableView;

namespace varnek {

class App;
class Popups;
class Transport;

// The last `capacity` trace reports as rows: TIME, DIR, COMMAND, WORDS. Rows are only
// formatted when a view asks for them (the visible ones).
class TraceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TraceListModel(int capacity, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends `events`; the oldest rows go when the list would hold more than its capacity.
    void Append(const TraceEvent* events, int count);
    void Clear();
    const TraceEvent& event(int row) const;
    int capacity() const { return capacity_; }

private:
    std::vector<TraceEvent> ring_;
    int capacity_;
    int head_ = 0;
    int count_ = 0;
};

class TraceWindow : public QWidget, public TraceSink {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10000;
    static constexpr int kBatchIntervalMs = 250;

    TraceWindow(Transport& transport, Popups& popups, QWidget* parent = nullptr);
    ~TraceWindow() override;

    // Shows the window (and starts tracing), or brings it forward when it is open.
    void Open();

    // Collects one report; added to the list with the next batch.
    void Trace(const TraceEvent& event) override;
    // Adds what has been collected to the list now.
    void AppendPending();

    // Every line of the list as text, one per line (LF), as Save writes it.
    QByteArray Text() const;
    // The file dialog, then the list into the chosen file; a file that cannot be written is
    // reported.
    void Save();

    QString saveDir;  // where the file dialog starts; the folder chosen last

    TraceListModel* model;
    QTableView* list;
    QPushButton* buttonClear;
    QPushButton* buttonSave;
    QPushButton* buttonClose;
    QLabel* note;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Transport& transport_;
    Popups& popups_;
    QTimer batch_;
    // Reports collected since the last batch: a ring of kMaxLines, the oldest overwritten.
    std::vector<TraceEvent> pending_;
    int pendingHead_ = 0;
    int pendingCount_ = 0;
};

// Ctrl+T in any window of the program opens the trace window; `mainWindow` holds the shortcut.
void ConnectTraceWindow(App& app, QWidget* mainWindow);
// The trace window as the program makes it (App::TRACEW, on first use): the file dialog
// starts in the program's directory.
std::unique_ptr<TraceWindow> MakeTraceWindow(App& app);

}  // namespace varnek
