#include "app/trace/TraceWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/App.h"
#include "core/Popups.h"
#include "core/TextFiles.h"
#include "core/Transport.h"

namespace varnek {
namespace {

enum Column { kTimeColumn, kDirectionColumn, kCommandColumn, kWordsColumn, kColumns };

const char* const kColumnTitles[kColumns] = {"TIME", "DIR", "COMMAND", "WORDS"};

}  // namespace

// ----- TraceListModel ----------------------------------------------------------------------

TraceListModel::TraceListModel(int capacity, QObject* parent)
    : QAbstractTableModel(parent), ring_(static_cast<std::size_t>(capacity)), capacity_(capacity) {}

int TraceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int TraceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

const TraceEvent& TraceListModel::event(int row) const {
    return ring_[static_cast<std::size_t>((head_ + row) % capacity_)];
}

QVariant TraceListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_) return {};
    const TraceEvent& e = event(index.row());
    switch (index.column()) {
        case kTimeColumn:
            return TraceTime(e);
        case kDirectionColumn:
            return TraceDirection(e);
        case kCommandColumn:
            return TraceCommand(e);
        case kWordsColumn:
            return TraceWords(e);
        default:
            return {};
    }
}

QVariant TraceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kColumnTitles[section]);
}

void TraceListModel::Append(const TraceEvent* events, int count) {
    if (count <= 0) return;
    if (count > capacity_) {  // only the newest fit
        events += count - capacity_;
        count = capacity_;
    }
    const int overflow = count_ + count - capacity_;
    if (overflow > 0) {
        beginRemoveRows({}, 0, overflow - 1);
        head_ = (head_ + overflow) % capacity_;
        count_ -= overflow;
        endRemoveRows();
    }
    beginInsertRows({}, count_, count_ + count - 1);
    for (int i = 0; i < count; ++i)
        ring_[static_cast<std::size_t>((head_ + count_ + i) % capacity_)] = events[i];
    count_ += count;
    endInsertRows();
}

void TraceListModel::Clear() {
    beginResetModel();
    head_ = 0;
    count_ = 0;
    endResetModel();
}

// ----- TraceWindow -------------------------------------------------------------------------

TraceWindow::TraceWindow(Transport& transport, Popups& popups, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model(new TraceListModel(kMaxLines, this)),
      transport_(transport),
      popups_(popups),
      pending_(static_cast<std::size_t>(kMaxLines)) {
    setObjectName(QStringLiteral("TRACEW"));
    setWindowTitle(QStringLiteral("PROTOCOL TRACE"));
    resize(1020, 420);

    list = new QTableView(this);
    list->setObjectName(QStringLiteral("traceList"));
    list->setAccessibleName(QStringLiteral("PROTOCOL TRACE"));
    list->setModel(model);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->setShowGrid(false);
    list->verticalHeader()->hide();
    // Fixed row heights and column widths: the view never measures the rows' texts.
    const QFontMetrics metrics(list->font());
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    QHeaderView* header = list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    header->resizeSection(kTimeColumn,
                          metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + gap);
    header->resizeSection(kDirectionColumn, metrics.horizontalAdvance(QStringLiteral("DIR")) + gap);
    header->resizeSection(kCommandColumn,
                          metrics.horizontalAdvance(QStringLiteral("CmdSetBaudrate")) + gap);

    buttonClear = new QPushButton(QStringLiteral("CLEAR"), this);
    buttonSave = new QPushButton(QStringLiteral("SAVE"), this);
    buttonClose = new QPushButton(QStringLiteral("CLOSE"), this);
    note = new QLabel(QStringLiteral("Frames are traced while this window is open (last %1 lines).")
                          .arg(kMaxLines),
                      this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonClear);
    buttons->addWidget(buttonSave);
    buttons->addWidget(note, 1);
    buttons->addWidget(buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);

    connect(buttonClear, &QPushButton::clicked, this, [this] {
        pendingCount_ = 0;
        model->Clear();
    });
    connect(buttonSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { close(); });
    batch_.setInterval(kBatchIntervalMs);
    connect(&batch_, &QTimer::timeout, this, [this] { AppendPending(); });
}

TraceWindow::~TraceWindow() {
    if (transport_.traceSink() == this) transport_.SetTraceSink(nullptr);
}

void TraceWindow::Open() {
    show();
    raise();
    activateWindow();
}

void TraceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    transport_.SetTraceSink(this);
    batch_.start();
}

void TraceWindow::hideEvent(QHideEvent* event) {
    // Minimized (a hide by the window system): still tracing. Closed: nothing is collected.
    if (event->spontaneous()) {
        QWidget::hideEvent(event);
        return;
    }
    if (transport_.traceSink() == this) transport_.SetTraceSink(nullptr);
    batch_.stop();
    AppendPending();
    QWidget::hideEvent(event);
}

void TraceWindow::Trace(const TraceEvent& event) {
    const int capacity = static_cast<int>(pending_.size());
    pending_[static_cast<std::size_t>((pendingHead_ + pendingCount_) % capacity)] = event;
    if (pendingCount_ < capacity)
        ++pendingCount_;
    else
        pendingHead_ = (pendingHead_ + 1) % capacity;  // the oldest is overwritten
}

void TraceWindow::AppendPending() {
    if (pendingCount_ == 0) return;
    // Follow the newest lines unless the operator has scrolled up to read.
    const QScrollBar* bar = list->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    const int capacity = static_cast<int>(pending_.size());
    // The ring in at most two contiguous pieces.
    const int first = std::min(pendingCount_, capacity - pendingHead_);
    model->Append(pending_.data() + pendingHead_, first);
    model->Append(pending_.data(), pendingCount_ - first);
    pendingHead_ = 0;
    pendingCount_ = 0;
    if (follow) list->scrollToBottom();
}

QByteArray TraceWindow::Text() const {
    QByteArray out;
    for (int row = 0; row < model->rowCount(); ++row)
        out += FormatTraceLine(model->event(row)).toLatin1() + '\n';
    return out;
}

void TraceWindow::Save() {
    AppendPending();
    FileSelectRequest request{saveDir, QStringLiteral("Trace.txt"), QStringLiteral("*.txt"),
                              QStringLiteral("TRACE"), true};
    const FileSelection chosen = popups_.FileSelectPopup(request);
    if (chosen.result <= 0 || chosen.path.isEmpty()) return;
    saveDir = QFileInfo(chosen.path).absolutePath();
    if (!WriteFileAtomically(chosen.path, Text()))
        popups_.MessagePopup(QStringLiteral("ATTENTION!"),
                             QStringLiteral("The trace could not be saved: \n%1")
                                 .arg(QDir::toNativeSeparators(chosen.path)));
}

std::unique_ptr<TraceWindow> MakeTraceWindow(App& app) {
    auto window = std::make_unique<TraceWindow>(app.transport, app.popups);
    window->saveDir = app.paths.ProjectDir;
    return window;
}

void ConnectTraceWindow(App& app, QWidget* mainWindow) {
    // Any window of the program: the free-standing panels too.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), mainWindow);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &app, [&app] { app.TRACEW->Open(); });
}

}  // namespace varnek
