/*
 * Draws a record history as a stack of axis rects, one per signal group, all showing one time
 * range: OnTimeRangeChanged copies any pan, zoom or SetTimeRange of one rect to every rect and
 * widens views narrower than kMinSpan. On each layout pass (updateLayout) every visible graph is
 * refilled from RecordHistory::Outline, only for the time in view and with one point pair per
 * pixel column, and each group's value axis is fitted to the points in view. A selection is shown
 * as a translucent band in each rect, set by Shift-drag or SetSelection. HistoryChanged keeps the
 * whole file or its end in view as the history grows. SavePng, SavePdf and RenderHistoryPicture
 * export what would be shown.
 */
#include "toolkit/HistoryPlot.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QPixmap>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/QueuedReplot.h"

namespace varnek {
namespace {

constexpr int kDragSelectMinPixels = 3;  // a shorter Shift-drag is a click: clears the selection
constexpr double kValueMargin = 0.05;    // of the value span, above and below the data
constexpr double kSingleLineSpan = 60;   // seconds shown around a file of one line
constexpr double kAllMargin = 0.01;      // of the time span, left and right of the whole file
constexpr double kMinSpan = 20;          // seconds: the narrowest view (whole-second ticks)

struct SignalLook {
    RecordSignal signal;
    HistoryGroup group;
    QColor colour;
};
// Indexed by RecordSignal: GroupOf and the graphs_ lookups use a signal's enum value as its
// position here, so this order must follow that enum.
const std::array<SignalLook, kRecordSignalCount> kLooks = {{
    {RecordSignal::Red, HistoryGroup::Rgb, QColor(220, 0, 0)},
    {RecordSignal::Green, HistoryGroup::Rgb, QColor(0, 160, 0)},
    {RecordSignal::Blue, HistoryGroup::Rgb, QColor(0, 0, 230)},
    {RecordSignal::X, HistoryGroup::XY, QColor(0, 128, 128)},
    {RecordSignal::Y, HistoryGroup::XY, QColor(160, 0, 160)},
    {RecordSignal::Int, HistoryGroup::Int, QColor(60, 60, 60)},
    {RecordSignal::ColorNo, HistoryGroup::ColorNo, QColor(180, 100, 0)},
    {RecordSignal::DeltaC, HistoryGroup::DeltaC, QColor(0, 90, 160)},
    {RecordSignal::Temp, HistoryGroup::Temp, QColor(200, 60, 0)},
}};

std::size_t Index(RecordSignal s) { return static_cast<std::size_t>(s); }
std::size_t Index(HistoryGroup g) { return static_cast<std::size_t>(g); }

QCPAxis* TimeAxis(QCPAxisRect* r) { return r->axis(QCPAxis::atBottom); }
QCPAxis* ValueAxis(QCPAxisRect* r) { return r->axis(QCPAxis::atLeft); }

}  // namespace

HistoryGroup GroupOf(RecordSignal s) { return kLooks[Index(s)].group; }

QString HistoryGroupName(HistoryGroup g) {
    // Indexed by HistoryGroup's value, so this order must follow that enum.
    static const char* const names[kHistoryGroupCount] = {"R G B", "X Y",  "INT",
                                                          "TEMP",  "C-No", "delta C"};
    return QString::fromLatin1(names[Index(g)]);
}

HistoryPlot::HistoryPlot(QWidget* parent)
    : QCustomPlot(parent), margins_(new QCPMarginGroup(this)), replot_(new QueuedReplot(this)) {
    setObjectName(QStringLiteral("historyPlot"));
    setAccessibleName(QStringLiteral("history plot"));
    setToolTip(QStringLiteral("Wheel: zoom the time axis. Drag: move along the time axis.\n"
                              "Shift + drag: select a time range (Shift + click clears it).\n"
                              "Double click: the whole file."));
    plotLayout()->clear();  // the default rect goes; ours are made below
    plotLayout()->setRowSpacing(0);

    // One ticker is shared by all rects, so every time axis formats its labels the same way.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeSpec(Qt::UTC);  // RecordTime counts on the plain calendar
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nHH:mm:ss"));
    for (int g = 0; g < kHistoryGroupCount; ++g) {
        // The true argument gives each rect its default axes, which TimeAxis and ValueAxis fetch.
        auto* r = new QCPAxisRect(this, true);
        r->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
        r->setRangeDrag(Qt::Horizontal);
        r->setRangeZoom(Qt::Horizontal);
        // Drag and wheel act only on the time axis; the value axis is refitted in Refill instead.
        r->setRangeDragAxes(TimeAxis(r), nullptr);
        r->setRangeZoomAxes(TimeAxis(r), nullptr);
        TimeAxis(r)->setTicker(ticker);
        ValueAxis(r)->setLabel(HistoryGroupName(static_cast<HistoryGroup>(g)));
        connect(TimeAxis(r), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                &HistoryPlot::OnTimeRangeChanged);
        rects_[static_cast<std::size_t>(g)] = r;
    }
    Relayout();  // items find their rects in the layout
    for (int g = 0; g < kHistoryGroupCount; ++g) {
        QCPAxisRect* r = rects_[static_cast<std::size_t>(g)];
        auto* band = new QCPItemRect(this);
        band->setClipAxisRect(r);
        band->setSelectable(false);
        for (QCPItemPosition* p : {band->topLeft, band->bottomRight}) {
            p->setAxes(TimeAxis(r), ValueAxis(r));
            p->setAxisRect(r);
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            // X in plot coordinates (seconds) and Y as a fraction of the rect height, so the 0 and
            // 1 set in UpdateBands span the full height whatever the value range.
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        band->setPen(Qt::NoPen);
        band->setBrush(QColor(0, 120, 215, 50));
        band->setVisible(false);
        bands_[static_cast<std::size_t>(g)] = band;
    }
    for (const SignalLook& look : kLooks) {
        QCPAxisRect* r = rect(look.group);
        QCPGraph* graph = addGraph(TimeAxis(r), ValueAxis(r));
        graph->setPen(QPen(look.colour, 1));
        graph->setName(QString::fromLatin1(RecordSignalName(look.signal).data(),
                                           static_cast<int>(RecordSignalName(look.signal).size())));
        // ColorNo is drawn as steps, each value held until the next point; the other signals join
        // their points with straight lines.
        graph->setLineStyle(look.signal == RecordSignal::ColorNo ? QCPGraph::lsStepLeft
                                                                 : QCPGraph::lsLine);
        graph->setAdaptiveSampling(false);  // the outline is already one point pair per column
        graphs_[Index(look.signal)] = graph;
    }
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // A Shift-drag ends here with the rect in pixels; normalized makes its width positive
    // whichever way the drag went.
    connect(selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& r, QMouseEvent*) { OnSelectionRect(r.normalized()); });
    // Shift and a click (the rect cancelled for want of a drag) clears the selection.
    connect(selectionRect(), &QCPSelectionRect::canceled, this,
            [this](const QRect&, QInputEvent*) { OnSelectionRect(QRect()); });
    // Run again now that the graphs exist, so their visibility follows visible_; during the first
    // call graphs_ was still empty.
    Relayout();
    // Until a history is set, the view is one minute starting at time 0.
    SetTimeRange(0, kSingleLineSpan);
}

// Only the pointer is kept: the history must stay alive while it is set. A new history drops the
// selection and shows the whole file.
void HistoryPlot::SetHistory(const RecordHistory* history) {
    history_ = history;
    hasSelection_ = false;
    UpdateBands();
    UpdateDataRange();
    ShowAll();
}

void HistoryPlot::HistoryChanged() {
    const QCPRange before = dataRange_;
    const QCPRange view = timeRange();
    // UpdateDataRange gives 0..0 when there are no lines, so the first lines to arrive always
    // bring the whole file into view.
    const bool wasEmpty = before.lower == 0 && before.upper == 0;
    UpdateDataRange();
    // Example: with data 100..200 and a view of 90..210, the whole file is shown again; a view of
    // 150..210 follows the end, so data growing to 260 moves it by 60 to 210..270; a view of
    // 120..180 stays where it is.
    if (wasEmpty || (view.lower <= before.lower && view.upper >= before.upper)) {
        ShowAll();  // the whole file was in view: it stays in view
    } else if (view.upper >= before.upper) {
        const double shift = dataRange_.upper - before.upper;  // the end in view: follow it
        SetTimeRange(view.lower + shift, view.upper + shift);
    }
    replot_->request();
}

void HistoryPlot::UpdateDataRange() {
    if (!history_ || history_->empty()) {
        dataRange_ = QCPRange(0, 0);
        return;
    }
    const std::size_t n = history_->size();
    // When the times are known to be ascending, the first and last lines give the range; otherwise
    // every time is scanned.
    if (history_->timesAscending()) {
        dataRange_ = QCPRange(double(history_->time(0)), double(history_->time(n - 1)));
        return;
    }
    RecordTime lo = history_->time(0), hi = lo;
    for (std::size_t i = 1; i < n; ++i) {
        lo = std::min(lo, history_->time(i));
        hi = std::max(hi, history_->time(i));
    }
    dataRange_ = QCPRange(double(lo), double(hi));
}

void HistoryPlot::SetSignalVisible(RecordSignal s, bool visible) {
    RecordSignalSet set = visible_;
    // The change is made on a copy and applied through SetVisibleSignals, so the layout is rebuilt
    // only once.
    set.set(Index(s), visible);
    SetVisibleSignals(set);
}

void HistoryPlot::SetGroupVisible(HistoryGroup g, bool visible) {
    RecordSignalSet set = visible_;
    for (const SignalLook& look : kLooks)
        if (look.group == g) set.set(Index(look.signal), visible);
    SetVisibleSignals(set);
}

void HistoryPlot::SetVisibleSignals(RecordSignalSet set) {
    visible_ = set;
    Relayout();
    replot_->request();
}

bool HistoryPlot::groupVisible(HistoryGroup g) const {
    for (const SignalLook& look : kLooks)
        if (look.group == g && visible_.test(Index(look.signal))) return true;
    return false;
}

void HistoryPlot::Relayout() {
    // Every rect in the layout is taken out and only the visible ones are added back, in group
    // order; simplify removes the rows left empty.
    for (QCPAxisRect* r : rects_)
        if (r->layout() == plotLayout()) plotLayout()->take(r);
    plotLayout()->simplify();
    int row = 0;
    QCPAxisRect* bottom = nullptr;
    for (int g = 0; g < kHistoryGroupCount; ++g) {
        QCPAxisRect* r = rects_[static_cast<std::size_t>(g)];
        const bool shown = groupVisible(static_cast<HistoryGroup>(g));
        r->setVisible(shown);
        // Tick labels are switched off on every rect first, so that only the current bottom rect
        // has them after a group is hidden.
        TimeAxis(r)->setTickLabels(false);
        if (!shown) continue;
        plotLayout()->addElement(row++, 0, r);
        bottom = r;
    }
    // Only the lowest rect carries the date and time.
    if (bottom) TimeAxis(bottom)->setTickLabels(true);
    for (const SignalLook& look : kLooks)
        if (graphs_[Index(look.signal)]) graphs_[Index(look.signal)]->setVisible(visible_.test(Index(look.signal)));
}

// The first rect's axis is read even when that rect is hidden: OnTimeRangeChanged keeps the time
// range of every rect the same.
QCPRange HistoryPlot::timeRange() const { return TimeAxis(rects_[0])->range(); }

void HistoryPlot::SetTimeRange(double from, double to) {
    if (to < from) std::swap(from, to);
    // Example: SetTimeRange(50, 50) becomes 50..51, and OnTimeRangeChanged then widens it to
    // 40.5..60.5 around its centre.
    if (to - from < 1) to = from + 1;  // a second is the finest step of a record file
    TimeAxis(rects_[0])->setRange(from, to);  // the others follow (OnTimeRangeChanged)
}

void HistoryPlot::ShowAll() {
    const double span = dataRange_.size();
    // A file of one line, or an empty one, has zero span: one minute is shown, centred on that
    // time.
    if (span <= 0) {
        const double mid = dataRange_.center();
        SetTimeRange(mid - kSingleLineSpan / 2, mid + kSingleLineSpan / 2);
        return;
    }
    // Example: data from 1000 to 2000 is shown over 1020 s centred on 1500, i.e. 990..2010; a file
    // spanning 10 s still gets kMinSpan.
    const double shown = std::max(span * (1 + 2 * kAllMargin), kMinSpan);
    SetTimeRange(dataRange_.center() - shown / 2, dataRange_.center() + shown / 2);
}

void HistoryPlot::OnTimeRangeChanged(const QCPRange& range) {
    // linking_ keeps the setRange calls below from re-entering here once for each rect.
    if (linking_) return;
    // The times are whole seconds: a view narrower than kMinSpan would only repeat the same
    // time under every tick.
    QCPRange shown = range;
    // Example: a view of 100..110 (size 10) becomes 95..115.
    if (shown.size() < kMinSpan) shown = QCPRange(range.center() - kMinSpan / 2, range.center() + kMinSpan / 2);
    linking_ = true;
    for (QCPAxisRect* r : rects_) TimeAxis(r)->setRange(shown);
    linking_ = false;
    replot_->request();
    // Sent with the widened range, after every change, including those made through SetTimeRange.
    emit timeRangeChanged(shown.lower, shown.upper);
}

void HistoryPlot::SetSelection(double from, double to) {
    selection_ = QCPRange(std::min(from, to), std::max(from, to));
    hasSelection_ = true;
    UpdateBands();
    replot_->request();
}

void HistoryPlot::ClearSelection() {
    hasSelection_ = false;
    UpdateBands();
    replot_->request();
}

void HistoryPlot::UpdateBands() {
    for (QCPItemRect* band : bands_) {
        band->setVisible(hasSelection_);
        // The band is moved even while hidden; its coordinates only matter once hasSelection_
        // becomes true.
        band->topLeft->setCoords(selection_.lower, 0);
        band->bottomRight->setCoords(selection_.upper, 1);
    }
}

void HistoryPlot::OnSelectionRect(const QRect& r) {
    // A Shift-click arrives from the canceled handler as an empty rect of width 0, so it clears
    // the selection too.
    if (r.width() < kDragSelectMinPixels) {
        ClearSelection();
        emit selectionCleared();
        return;
    }
    QCPAxis* time = TimeAxis(rects_[0]);
    // The margin group keeps the left and right edges of the rects aligned and their time ranges
    // are equal, so the first rect's axis converts the pixels.
    const double from = time->pixelToCoord(r.left());
    const double to = time->pixelToCoord(r.right());
    SetSelection(from, to);
    emit rangeSelected(selection_.lower, selection_.upper);
}

void HistoryPlot::mousePressEvent(QMouseEvent* event) {
    // Shift turns the drag into a range selection; without it a drag pans.
    setSelectionRectMode((event->modifiers() & Qt::ShiftModifier) ? QCP::srmCustom
                                                                   : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void HistoryPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    ShowAll();
}

void HistoryPlot::updateLayout() {
    // Refill needs each rect's width in pixels, so it runs between two layout passes.
    QCustomPlot::updateLayout();
    Refill();
    // The fitted value axes may have changed the width of their tick labels.
    QCustomPlot::updateLayout();
}

void HistoryPlot::Refill() {
    for (QCPGraph* g : graphs_) g->data()->clear();  // keeps the containers' capacity
    if (!history_ || history_->empty()) return;
    const QCPRange view = timeRange();
    constexpr double kFar = 1e15;  // far beyond any calendar date, far within RecordTime
    std::array<double, kHistoryGroupCount> lo, hi;
    lo.fill(std::numeric_limits<double>::infinity());
    hi.fill(-std::numeric_limits<double>::infinity());
    for (const SignalLook& look : kLooks) {
        if (!visible_.test(Index(look.signal))) continue;
        QCPAxisRect* r = rect(look.group);
        // One outline column per pixel of the rect's width; at least one, so the division below
        // never divides by zero.
        const int columns = std::max(1, r->width());
        // One column more on each side, so that the lines run to the edges.
        const double column = view.size() / columns;
        // Example: a view of 1000..1100 on 400 columns gives columns of 0.25 s, from =
        // floor(999.75) = 999 and to = ceil(1100.25) = 1101, asked for in 402 columns.
        const auto from = RecordTime(std::floor(std::clamp(view.lower - column, -kFar, kFar)));
        const auto to = RecordTime(std::ceil(std::clamp(view.upper + column, -kFar, kFar)));
        // Outline fills the reused outline_ buffer; its points are added to the graph in the order
        // they come.
        history_->Outline(look.signal, from, to, columns + 2, outline_);
        QCPGraphDataContainer& data = *graphs_[Index(look.signal)]->data();
        double& l = lo[Index(look.group)];
        double& h = hi[Index(look.group)];
        for (const RecordHistory::Point& p : outline_) {
            data.add(QCPGraphData(p.time, p.value));
            // NaN values still go into the graph, but they take no part in the fit of the value
            // axis.
            if (std::isnan(p.value)) continue;
            // Only points inside the view fit the axis; the extra column on each side does not.
            if (p.time < view.lower || p.time > view.upper) continue;
            l = std::min(l, p.value);
            h = std::max(h, p.value);
        }
    }
    for (int g = 0; g < kHistoryGroupCount; ++g) {
        const double l = lo[static_cast<std::size_t>(g)], h = hi[static_cast<std::size_t>(g)];
        // With no finite value in view, lo stays +inf and hi stays -inf, so l <= h is false.
        if (!(l <= h)) continue;  // nothing in view: the axis stays
        // Example: values from 10 to 30 give a margin of 1 and an axis of 9..31; a flat line at 5
        // gets the 0.5 floor, giving 4.5..5.5.
        const double margin = std::max((h - l) * kValueMargin, 0.5);
        ValueAxis(rects_[static_cast<std::size_t>(g)])->setRange(l - margin, h + margin);
    }
}

bool HistoryPlot::SavePng(const QString& path, QString* error) {
    // The picture is drawn at the widget's own size.
    const QPixmap picture = toPixmap(width(), height());
    replot_->request();  // the export refilled the graphs for its own size
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves an earlier file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool HistoryPlot::SavePdf(const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    {
        // 96 dots per inch maps widget pixels one to one onto the page: a plot 960 pixels wide
        // becomes 720 points, or 10 inches.
        constexpr int kDpi = 96;
        QPdfWriter writer(&file);
        writer.setResolution(kDpi);
        writer.setCreator(QStringLiteral("VARNEK-Zodaz"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(width() * 72.0 / kDpi, height() * 72.0 / kDpi),
                                     QPageSize::Point, QString(), QPageSize::ExactMatch));
        QCPPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("The PDF could not be started.");
            // cancelWriting makes the QSaveFile drop the partial output and leave path untouched.
            file.cancelWriting();
            return false;
        }
        // Vectorized mode without caching makes the plot be written as drawing commands rather
        // than cached pixmaps.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        toPainter(&painter, width(), height());
        painter.end();
    }
    replot_->request();
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool RenderHistoryPicture(const RecordHistory& history, RecordTime from, RecordTime to,
                          RecordSignalSet shown, QSize size, const QString& path, QString* error) {
    // A plot that is never shown. Visibility is set before the history so that the first layout
    // already uses the chosen signals; the time range comes last because SetHistory shows the
    // whole file.
    HistoryPlot plot;
    plot.resize(size);
    plot.SetVisibleSignals(shown);
    plot.SetHistory(&history);
    plot.SetTimeRange(double(from), double(to));
    // A .pdf suffix in any letter case gives a PDF; any other suffix, or none, gives a PNG.
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
               ? plot.SavePdf(path, error)
               : plot.SavePng(path, error);
}

}  // namespace varnek
