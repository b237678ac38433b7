/*
 * Shows a record file as a plot over time, with a statistics table for the selected time range.
 * Load reads the whole file into a fresh RecordHistory, showing a progress dialog only on slow
 * reads, and swaps it in only when the read succeeds; it also keeps the byte offset reached and
 * the first bytes of the file. While the window is visible, a timer and a file watcher both call
 * ReadAppended, which feeds just the bytes past that offset. It reloads from the start when the
 * file has shrunk or its first bytes no longer match. Plot selections and the group boxes drive
 * UpdateStats, and TheHistoryWindow creates the single window on first use.
 */
#include "app/history/HistoryWindow.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/App.h"
#include "core/Events.h"
#include "core/Popups.h"
#include "core/RecordHistory.h"
#include "toolkit/Colours.h"
#include "toolkit/HistoryPlot.h"

namespace varnek {
namespace {

// At most this many leading bytes are kept in head_ and compared again on every ReadAppended.
constexpr int kHeadBytes = 256;         // compared to notice a file replaced under its name
// Progress runs 0..1000: 512 of 2048 bytes read gives 512 * 1000 / 2048 = 250.
constexpr int kProgressSteps = 1000;
const char* const kStatsColumns[] = {"COUNT", "MIN", "MAX", "MEAN", "STD"};

const QString& Attention() {
    static const QString title = QStringLiteral("ATTENTION!");
    return title;
}

QPushButton* Button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    SetButtonColor(b, kLightGrey);
    return b;
}

QString SignalName(RecordSignal s) {
    const std::string_view name = RecordSignalName(s);
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

// The lines of a time range in seconds: whole seconds inside it.
RecordHistory::Range LinesIn(const RecordHistory& h, QCPRange r) {
    // Only whole seconds strictly inside the range count: 3.2..7.8 asks for the lines of seconds 4
    // through 7.
    return h.Lines(RecordTime(std::ceil(r.lower)), RecordTime(std::floor(r.upper)));
}

QByteArray ReadHead(const QString& path, qint64 bytes) {
    QFile f(path);
    // A file that cannot be opened gives an empty head, which ReadAppended then matches against
    // any content.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(bytes);
}

}  // namespace

HistoryWindow::HistoryWindow(Popups& popups, QWidget* parent)
    : QWidget(parent, Qt::Window),
      popups_(popups),
      history_(std::make_unique<RecordHistory>()),
      watcher_(new QFileSystemWatcher(this)) {
    setObjectName(QStringLiteral("HISTORYW"));
    setWindowTitle(QStringLiteral("RECORD HISTORY"));
    resize(1100, 800);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    fileName = new QLabel(this);
    fileName->setAccessibleName(QStringLiteral("file"));
    fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(fileName, 1);
    buttonOpen = Button(this, "OPEN");
    top->addWidget(buttonOpen);
    layout->addLayout(top);

    auto* boxes = new QHBoxLayout;
    // One checked box per group to start with; toggling one hides that group in the plot and
    // recomputes the statistics.
    for (int g = 0; g < kHistoryGroupCount; ++g) {
        auto* box = new QCheckBox(HistoryGroupName(static_cast<HistoryGroup>(g)), this);
        box->setChecked(true);
        boxes->addWidget(box);
        groupBoxes << box;
    }
    boxes->addStretch(1);
    boxes->addWidget(new QLabel(
        QStringLiteral("Wheel: zoom   Drag: move   Shift + drag: select   Double click: all"),
        this));
    layout->addLayout(boxes);

    plot = new HistoryPlot(this);
    plot->SetHistory(history_.get());
    layout->addWidget(plot, 1);

    status = new QLabel(this);
    status->setAccessibleName(QStringLiteral("status"));
    status->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(status);

    auto* bottom = new QHBoxLayout;
    auto* statsColumn = new QVBoxLayout;
    selectionLabel = new QLabel(this);
    selectionLabel->setAccessibleName(QStringLiteral("selection"));
    statsColumn->addWidget(selectionLabel);
    stats = new QTableWidget(kRecordSignalCount, std::size(kStatsColumns), this);
    stats->setAccessibleName(QStringLiteral("statistics"));
    stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList columns, rows;
    for (const char* c : kStatsColumns) columns << QString::fromLatin1(c);
    for (int s = 0; s < kRecordSignalCount; ++s) rows << SignalName(static_cast<RecordSignal>(s));
    stats->setHorizontalHeaderLabels(columns);
    stats->setVerticalHeaderLabels(rows);
    // Every cell gets an item now, so UpdateStats can set text through item(row, c) without
    // checking for null.
    for (int r = 0; r < kRecordSignalCount; ++r)
        for (int c = 0; c < stats->columnCount(); ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            stats->setItem(r, c, item);
        }
    stats->verticalHeader()->setDefaultSectionSize(stats->fontMetrics().height() + 4);
    // The table is at least ten rows high, each row one line of text plus 4 pixels.
    stats->setMinimumHeight(stats->verticalHeader()->defaultSectionSize() * 10);
    statsColumn->addWidget(stats);
    bottom->addLayout(statsColumn, 1);

    auto* buttons = new QVBoxLayout;
    buttonJump = Button(this, "JUMP TO COLOUR CHANGE");
    buttonExportPng = Button(this, "EXPORT PNG");
    buttonExportPdf = Button(this, "EXPORT PDF");
    buttonExportCsv = Button(this, "EXPORT CSV");
    buttonClose = Button(this, "CLOSE");
    for (QPushButton* b : {buttonJump, buttonExportPng, buttonExportPdf, buttonExportCsv})
        buttons->addWidget(b);
    note = new QLabel(this);
    note->setAccessibleName(QStringLiteral("note"));
    note->setWordWrap(true);
    buttons->addWidget(note);
    buttons->addStretch(1);
    buttons->addWidget(buttonClose);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(buttonOpen, &QPushButton::clicked, this, &HistoryWindow::ChooseFile);
    connect(buttonJump, &QPushButton::clicked, this, &HistoryWindow::JumpToColourChange);
    connect(buttonExportPng, &QPushButton::clicked, this, &HistoryWindow::ExportPng);
    connect(buttonExportPdf, &QPushButton::clicked, this, &HistoryWindow::ExportPdf);
    connect(buttonExportCsv, &QPushButton::clicked, this, &HistoryWindow::ExportCsv);
    // Closing goes through hideEvent, which stops the following until the window is shown again.
    connect(buttonClose, &QPushButton::clicked, this, &QWidget::close);
    for (int g = 0; g < kHistoryGroupCount; ++g)
        connect(groupBoxes[g], &QCheckBox::toggled, this, [this, g](bool on) {
            plot->SetGroupVisible(static_cast<HistoryGroup>(g), on);
            UpdateStats();
        });
    connect(plot, &HistoryPlot::rangeSelected, this, [this] { UpdateStats(); });
    connect(plot, &HistoryPlot::selectionCleared, this, [this] { UpdateStats(); });

    // The timer and the watcher both trigger ReadAppended, so appended bytes are read on a file
    // change and also on each timer tick.
    follow_.setInterval(kFollowIntervalMs);
    connect(&follow_, &QTimer::timeout, this, &HistoryWindow::ReadAppended);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &HistoryWindow::ReadAppended);
    // Fills the selection label and clears the cells before anything has been loaded.
    UpdateStats();
}

HistoryWindow::~HistoryWindow() {
    // The children, plot among them, are destroyed only after history_, so the plot is detached
    // first and never holds a freed history.
    plot->SetHistory(nullptr);
}

void HistoryWindow::Open(const QString& path) {
    show();
    raise();
    activateWindow();
    // A new path always loads. The same path reloads only when nothing is held and the last load
    // failed; otherwise showing the window lets showEvent pick up any new bytes.
    if (path != path_ || (history_->empty() && !loadError_.isEmpty())) Load(path);
}

bool HistoryWindow::Load(const QString& path, bool report) {
    // ProcessSystemEvents inside the progress callback can re-enter through the timer, the watcher
    // or OPEN; loading_ turns those calls away until the read ends.
    if (loading_) return false;
    loading_ = true;
    auto fresh = std::make_unique<RecordHistory>();
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer clock;
    clock.start();
    const auto progress = [&](qint64 done, qint64 total) {
        // The dialog appears only once progressDelaySeconds have passed, so quick reads show none.
        if (!dialog && clock.elapsed() >= progressDelaySeconds * 1000) {
            dialog = std::make_unique<QProgressDialog>(
                QStringLiteral("Reading %1 ...").arg(QFileInfo(path).fileName()),
                QStringLiteral("Cancel"), 0, kProgressSteps, this);
            dialog->setWindowTitle(QStringLiteral("RECORD HISTORY"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->show();
        }
        if (dialog)
            dialog->setValue(total > 0 ? int(done * kProgressSteps / total) : 0);
        ProcessSystemEvents();  // the Cancel button and the rest of the program go on
        // Returns false once Cancel has been pressed.
        return !(dialog && dialog->wasCanceled());
    };
    QString error;
    qint64 end = 0;
    const bool read = LoadRecordFile(path, *fresh, &error, progress, /*follow=*/true, &end);
    // The dialog is closed before any result is shown or reported.
    dialog.reset();
    loading_ = false;
    if (!read) {
        // An empty error marks a cancelled read: the previous file, history and offset are left as
        // they were.
        if (error.isEmpty()) return false;  // cancelled: what was shown stays
        // A failed read replaces nothing that is already shown; only when nothing is shown does
        // the window adopt the path with an empty history and watch it.
        if (path_.isEmpty() || history_->empty()) {
            // Nothing shown yet: keep watching the name, a recording may create the file.
            path_ = path;
            offset_ = 0;
            head_.clear();
            history_->Clear();
            plot->SetHistory(history_.get());
            Watch();
        }
        loadError_ = QStringLiteral("%1 could not be read: %2").arg(path, error);
        ShowLoaded();
        if (report)
            popups_.MessagePopup(Attention(), QStringLiteral(" The file could not be read: \n %1 \n %2 ")
                                                  .arg(path, error));
        return false;
    }
    loadError_.clear();
    // The plot is detached before the old history is released by the move, then attached to the
    // new one.
    plot->SetHistory(nullptr);
    history_ = std::move(fresh);
    path_ = path;
    offset_ = end;
    // Up to 256 bytes, fewer when the file is shorter; this is the fingerprint that ReadAppended
    // compares.
    head_ = ReadHead(path, std::min<qint64>(kHeadBytes, end));
    plot->SetHistory(history_.get());
    Watch();
    ShowLoaded();
    return true;
}

void HistoryWindow::ShowLoaded() {
    fileName->setText(path_);
    setWindowTitle(QStringLiteral("RECORD HISTORY - %1").arg(QFileInfo(path_).fileName()));
    note->clear();
    UpdateStatus();
    UpdateStats();
}

void HistoryWindow::Watch() {
    // The watcher holds at most the current path: whatever it watched before is removed first.
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    // Only a visible window with an existing file is watched, because a missing file cannot be
    // added to a QFileSystemWatcher.
    if (isVisible() && !path_.isEmpty() && QFileInfo::exists(path_)) watcher_->addPath(path_);
}

void HistoryWindow::ChooseFile() {
    FileSelectRequest request;
    request.defaultDirectory = path_.isEmpty() ? exportDir : QFileInfo(path_).absolutePath();
    request.defaultFileName = QFileInfo(path_).fileName();
    request.filter = QStringLiteral("*.dat");
    request.title = QStringLiteral("OPEN RECORD FILE");
    request.allowCreateDirectories = false;
    request.mustExist = true;
    const FileSelection chosen = popups_.FileSelectPopup(request);
    // A result of 0 or less, or an empty path, is taken as no choice and leaves the current file
    // shown.
    if (chosen.result <= 0 || chosen.path.isEmpty()) return;
    Load(chosen.path, /*report=*/true);
}

void HistoryWindow::ReadAppended() {
    if (path_.isEmpty() || loading_) return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;  // gone for now: what was read stays shown
    // Watches the path again when it was missing at Watch time, for example when the recording
    // creates it after a failed load.
    if (!watcher_->files().contains(path_) && isVisible()) watcher_->addPath(path_);
    const qint64 size = file.size();
    const QByteArray head = file.read(std::min<qint64>(kHeadBytes, offset_));
    // The leading bytes now present must start with head_. With offset_ 100 and a 180-byte file
    // whose first 100 bytes are unchanged, the next steps feed bytes 100..179 and move offset_ to
    // 180.
    if (size < offset_ || !head.startsWith(head_)) {
        file.close();
        Load(path_);  // emptied or replaced: read from the start
        return;
    }
    // Nothing new has been appended.
    if (size == offset_) return;
    if (!file.seek(offset_)) return;
    const QByteArray bytes = file.read(size - offset_);
    if (bytes.isEmpty()) return;
    // Only the bytes after offset_ are fed, and the history continues from where it stopped.
    history_->Feed(bytes.constData(), std::size_t(bytes.size()));
    offset_ += bytes.size();
    // While the file is shorter than 256 bytes, the fingerprint grows with each read until it
    // reaches its full length.
    if (head_.size() < kHeadBytes) head_ = ReadHead(path_, std::min<qint64>(kHeadBytes, offset_));
    // New bytes have been read, so an earlier read error no longer applies.
    loadError_.clear();
    plot->HistoryChanged();
    UpdateStatus();
}

void HistoryWindow::UpdateStatus() {
    // A load error replaces the count of damaged lines.
    if (!loadError_.isEmpty()) {
        status->setText(loadError_);
        return;
    }
    // A part line at the end (a power failure cut it) cannot be read either. Should the rest
    // of it still come, it is read then and no longer counted here.
    std::size_t damaged = history_->damagedLines();
    std::size_t first = history_->firstDamagedLine();
    if (history_->waitingBytes() > 0) {
        if (damaged == 0) first = history_->waitingLine();
        ++damaged;
    }
    status->setText(damaged == 0 ? QString()
                                 : QStringLiteral("%1 %2 could not be read (first: line %3)")
                                       .arg(damaged)
                                       .arg(damaged == 1 ? QStringLiteral("line")
                                                         : QStringLiteral("lines"))
                                       .arg(first));
}

void HistoryWindow::UpdateStats() {
    // Without a selection the range is empty and only the label text changes, while every cell is
    // blanked.
    const bool selected = plot->hasSelection();
    const RecordHistory::Range lines =
        selected ? LinesIn(*history_, plot->selection()) : RecordHistory::Range{};
    selectionLabel->setText(
        selected ? QStringLiteral("SELECTION %1 - %2, %3 lines")
                       .arg(FormatRecordTimeIso(RecordTime(std::ceil(plot->selection().lower))),
                            FormatRecordTimeIso(RecordTime(std::floor(plot->selection().upper))))
                       .arg(lines.count())
                 : QStringLiteral("SELECTION: none (Shift + drag in the plot)"));
    for (int row = 0; row < kRecordSignalCount; ++row) {
        const auto s = static_cast<RecordSignal>(row);
        // Rows follow the plot's visible signals, so unticking a group also hides its rows.
        stats->setRowHidden(row, !plot->visibleSignals().test(std::size_t(row)));
        QStringList cells;
        if (selected) {
            const RecordHistory::Stats st = history_->Statistics(s, lines);
            cells << QString::number(st.count);
            // With no lines in range only COUNT (0) is filled in; the other columns are blanked by
            // the loop below.
            if (st.count > 0)
                cells << QString::number(st.min) << QString::number(st.max)
                      << QString::number(st.mean, 'f', 2) << QString::number(st.stddev, 'f', 2);
        }
        // Every cell is rewritten, so values from an earlier selection never linger.
        for (int c = 0; c < stats->columnCount(); ++c)
            stats->item(row, c)->setText(c < cells.size() ? cells[c] : QString());
    }
}

void HistoryWindow::JumpToColourChange() {
    const RecordHistory& h = *history_;
    if (h.empty()) return;
    std::size_t after = 0;
    if (plot->hasSelection()) {
        const RecordHistory::Range r = LinesIn(h, plot->selection());
        // The search starts at r.last - 1 when the selection holds lines, otherwise at the line
        // before r.first, or at 0.
        after = r.count() > 0 ? r.last - 1 : (r.first > 0 ? r.first - 1 : 0);
    } else {
        const RecordHistory::Range r =
            h.Lines(RecordTime(std::ceil(plot->timeRange().lower)), RecordTime(plot->dataRange().upper));
        after = r.first;
    }
    const std::size_t next = h.NextColourChange(after);
    // An index at or past the end means there is no later change.
    if (next >= h.size()) {
        note->setText(QStringLiteral("No further change of C-No."));
        return;
    }
    const double t = double(h.time(next));
    // The view keeps its width and is centred on the change, and a one-second selection around it
    // puts that line in the statistics.
    const double half = plot->timeRange().size() / 2;
    plot->SetTimeRange(t - half, t + half);
    plot->SetSelection(t - 0.5, t + 0.5);
    UpdateStats();
    note->setText(QStringLiteral("C-No %1 -> %2 at line %3, %4")
                      .arg(h.value(RecordSignal::ColorNo, next - 1))
                      .arg(h.value(RecordSignal::ColorNo, next))
                      .arg(h.lineNumber(next))
                      .arg(FormatRecordTimeIso(h.time(next))));
}

QString HistoryWindow::ExportPath(const QString& suffix, const QString& title) {
    FileSelectRequest request;
    // The export goes to the directory of the last export, or to the record file's directory when
    // none is set.
    request.defaultDirectory =
        exportDir.isEmpty() ? QFileInfo(path_).absolutePath() : exportDir;
    request.defaultFileName = QFileInfo(path_).completeBaseName() + QLatin1Char('.') + suffix;
    request.filter = QStringLiteral("*.") + suffix;
    request.title = title;
    request.allowCreateDirectories = true;
    request.mustExist = false;
    const FileSelection chosen = popups_.FileSelectPopup(request);
    if (chosen.result <= 0 || chosen.path.isEmpty()) return {};
    // Remembered, so the next export of any kind starts in the same directory.
    exportDir = QFileInfo(chosen.path).absolutePath();
    return chosen.path;
}

void HistoryWindow::ReportWriteFailure(const QString& path, const QString& error) {
    note->clear();
    popups_.MessagePopup(Attention(),
                         QStringLiteral(" The file could not be written: \n %1 \n %2 ").arg(path, error));
}

void HistoryWindow::ExportPng() {
    const QString path = ExportPath(QStringLiteral("png"), QStringLiteral("EXPORT PNG"));
    if (path.isEmpty()) return;
    QString error;
    // Returns the result of the void ReportWriteFailure: the note is cleared and a popup names the
    // file and the error.
    if (!plot->SavePng(path, &error)) return ReportWriteFailure(path, error);
    note->setText(QStringLiteral("Saved: %1").arg(path));
}

void HistoryWindow::ExportPdf() {
    const QString path = ExportPath(QStringLiteral("pdf"), QStringLiteral("EXPORT PDF"));
    if (path.isEmpty()) return;
    QString error;
    if (!plot->SavePdf(path, &error)) return ReportWriteFailure(path, error);
    note->setText(QStringLiteral("Saved: %1").arg(path));
}

void HistoryWindow::ExportCsv() {
    const QString path = ExportPath(QStringLiteral("csv"), QStringLiteral("EXPORT CSV"));
    if (path.isEmpty()) return;
    const RecordHistory::Range lines =
        LinesIn(*history_, plot->hasSelection() ? plot->selection() : plot->timeRange());
    QString error;
    if (!WriteRecordCsv(*history_, lines, path, &error)) return ReportWriteFailure(path, error);
    note->setText(QStringLiteral("Saved %1 lines: %2").arg(lines.count()).arg(path));
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Watch();
    follow_.start();
    // Catches up on bytes written while the window was hidden.
    ReadAppended();  // what was written while the window was closed
}

void HistoryWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window still counts as visible, so it keeps its timer and watcher.
    if (isVisible()) return;  // minimised windows keep following
    follow_.stop();
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
}

void ConnectHistoryWindow(App& app, QPushButton* historyButton) {
    QObject::connect(historyButton, &QPushButton::clicked, &app,
                     [&app] { TheHistoryWindow(app).Open(app.recorder.RecordFilePath); });
    app.Info(historyButton, QStringLiteral(" Show the record file as a history \n of every signal over time. "));
}

HistoryWindow& TheHistoryWindow(App& app) {
    // Created once, on first use, and owned by app.HISTW without a parent widget.
    if (app.HISTW) return *app.HISTW;
    app.HISTW = std::make_unique<HistoryWindow>(app.popups);
    HistoryWindow& w = *app.HISTW;
    // Exports start in the project directory until the user picks another one.
    w.exportDir = app.paths.ProjectDir;
    app.Info(w.buttonOpen, QStringLiteral(" Open another record file. "));
    app.Info(w.buttonJump,
             QStringLiteral(" Go to the next line where the C-No changes \n after the selection "
                            "or the left edge of the view. "));
    app.Info(w.buttonExportPng, QStringLiteral(" Save the plot as shown as a PNG picture. "));
    app.Info(w.buttonExportPdf, QStringLiteral(" Save the plot as shown as a PDF document. "));
    app.Info(w.buttonExportCsv,
             QStringLiteral(" Save the selected lines (or those in view) \n as a CSV table. "));
    app.Info(w.stats, QStringLiteral(" Statistics of each shown signal \n in the selected time range. "));
    return w;
}

}  // namespace varnek
