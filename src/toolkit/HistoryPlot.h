// The plot of a record file's history: stacked axis rects that share one date-and-time axis —
// R, G and B together; X and Y; INT; TEMP; C-No as steps; delta C. Each redraw asks the
// history for an outline of the visible time range in as many points as the plot has pixel
// columns (min/max per column), so a million lines draw as fast as a thousand; a gap in time
// breaks the lines. The mouse wheel zooms and a drag pans the time axis only (every rect
// follows), the value axes fit the visible data; Shift and a drag select a time range, shown
// as a shaded band; a double click shows the whole file.
#pragma once

#include <qcustomplot.h>

#include <QSize>
#include <QString>
#include <array>
#include <bitset>
#include <vector>

#include "core/RecordHistory.h"

namespace varnek {

class QueuedReplot;

// The rects of the plot, top to bottom; each shows the signals that belong together.
enum class HistoryGroup : int { Rgb, XY, Int, Temp, ColorNo, DeltaC };
inline constexpr int kHistoryGroupCount = 6;
HistoryGroup GroupOf(RecordSignal s);
// The group's label: "R G B", "X Y", "INT", "TEMP", "C-No", "delta C".
QString HistoryGroupName(HistoryGroup g);

using RecordSignalSet = std::bitset<kRecordSignalCount>;
inline RecordSignalSet AllRecordSignals() { return RecordSignalSet().set(); }

class HistoryPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit HistoryPlot(QWidget* parent = nullptr);

    // The history to show (nullptr: none); the owner keeps it alive and calls HistoryChanged
    // after it changed. Shows the whole time range and clears the selection.
    void SetHistory(const RecordHistory* history);
    // Lines were added (or the history was read anew): the view keeps its time range, unless
    // it showed the end of the data, in which case it moves along with the end.
    void HistoryChanged();
    const RecordHistory* history() const { return history_; }

    // Which signals are drawn; a group without a visible signal gives its room to the others.
    void SetSignalVisible(RecordSignal s, bool visible);
    void SetGroupVisible(HistoryGroup g, bool visible);
    void SetVisibleSignals(RecordSignalSet set);
    RecordSignalSet visibleSignals() const { return visible_; }
    bool groupVisible(HistoryGroup g) const;

    // The visible time range in seconds (RecordTime).
    QCPRange timeRange() const;
    void SetTimeRange(double from, double to);
    // The whole time range of the history (a minute around a single line).
    void ShowAll();
    // The first and last time of the history (both 0 when it is empty).
    QCPRange dataRange() const { return dataRange_; }

    // The selected time range: shown as a shaded band in every rect.
    bool hasSelection() const { return hasSelection_; }
    QCPRange selection() const { return selection_; }
    void SetSelection(double from, double to);
    void ClearSelection();

    // The plot as shown, at its present size. False with `error` set when it could not be
    // written.
    bool SavePng(const QString& path, QString* error);
    bool SavePdf(const QString& path, QString* error);

    QCPAxisRect* rect(HistoryGroup g) const { return rects_[static_cast<std::size_t>(g)]; }
    QCPGraph* graphOf(RecordSignal s) const { return graphs_[static_cast<std::size_t>(s)]; }

signals:
    // The operator selected a time range (Shift and a drag), or cleared it (Shift and a click).
    void rangeSelected(double from, double to);
    void selectionCleared();
    // The visible time range changed (zoom, pan, ShowAll, following the end).
    void timeRangeChanged(double from, double to);

protected:
    // Refills the graphs for the rects' new width and range, then lays out again for the
    // fitted value axes.
    void updateLayout() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Relayout();
    void Refill();
    void OnTimeRangeChanged(const QCPRange& range);
    void OnSelectionRect(const QRect& rect);
    void UpdateBands();
    void UpdateDataRange();

    const RecordHistory* history_ = nullptr;
    RecordSignalSet visible_ = AllRecordSignals();
    std::array<QCPAxisRect*, kHistoryGroupCount> rects_{};
    std::array<QCPItemRect*, kHistoryGroupCount> bands_{};
    std::array<QCPGraph*, kRecordSignalCount> graphs_{};
    QCPMarginGroup* margins_;
    QueuedReplot* replot_;
    QCPRange dataRange_{0, 0};
    bool hasSelection_ = false;
    QCPRange selection_;
    bool linking_ = false;
    bool refilling_ = false;
    std::vector<RecordHistory::Point> outline_;  // reused by every refill
};

// Draws `history` between `from` and `to` with the signals of `shown` into a picture of `size`
// pixels, without a window: a PNG, or a PDF when `path` ends in ".pdf". False with `error` set
// when the file could not be written.
bool RenderHistoryPicture(const RecordHistory& history, RecordTime from, RecordTime to,
                          RecordSignalSet shown, QSize size, const QString& path, QString* error);

}  // namespace varnek
