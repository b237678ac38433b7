#include "toolkit/ColourBar.h"

#include <QApplication>
#include <QPixmap>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <tuple>

namespace varnek {
namespace {

// The chunk: the whole height, as wide as the value's share of the bar (rounded down), from
// the left (from the right in a right-to-left layout or an inverted bar); the style sheet's
// rule for a chunk without a width of its own.
QRect Chunk(const QRect& r, int minimum, int maximum, int value, bool fromRight) {
    const qint64 span = qint64(maximum) - minimum;
    if (span <= 0) return {};
    const double share = double(qint64(value) - minimum) / double(span);
    const int fill = static_cast<int>(r.width() * share);
    if (fill <= 0) return {};
    const int x = fromRight ? r.right() + 1 - fill : r.left();
    return {x, r.top(), fill, r.height()};
}

bool FromRight(Qt::LayoutDirection direction, bool inverted) {
    return (direction == Qt::RightToLeft) != inverted;
}

// The style the rest of the program uses, except for the bar itself: groove from the base
// style, chunk a solid rectangle of the bar's colour over it.
//
// Most paints cover only the few columns where the chunk's edge moved. Away from the groove's
// rounded ends every pixel of the empty bar is opaque (outline, inner shadow and base), so
// such a paint copies those columns from a picture of the empty bar, drawn again only when
// the bar's size, palette or state changes. A paint that reaches the ends draws the groove
// itself, over whatever lies under the bar (the window, or a group box's panel), as the
// style-sheeted bar did.
class ColourBarStyle : public QProxyStyle {
public:
    explicit ColourBarStyle(const ColourBar::Paint* paint)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), paint_(paint) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (element != CE_ProgressBar || !bar) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect middle = bar->rect.adjusted(kEnds, 0, -kEnds, 0);
        if (middle.contains(paint_->area)) {
            const QPixmap& empty = EmptyBar(*bar, painter->device()->devicePixelRatio(), widget);
            const qreal ratio = empty.devicePixelRatio();
            const QRect& a = paint_->area;
            painter->drawPixmap(a.topLeft(), empty,
                                QRect((a.topLeft() - bar->rect.topLeft()) * ratio, a.size() * ratio));
        } else {
            QStyleOptionProgressBar groove = *bar;
            groove.rect = subElementRect(SE_ProgressBarGroove, bar, widget);
            baseStyle()->drawControl(CE_ProgressBarGroove, &groove, painter, widget);
        }
        const QRect chunk = Chunk(bar->rect, bar->minimum, bar->maximum, bar->progress,
                                  FromRight(bar->direction, bar->invertedAppearance));
        if (!chunk.isEmpty()) painter->fillRect(chunk, paint_->colour);
    }

private:
    // Columns at each end of the groove that its rounded corners may leave partly uncovered.
    static constexpr int kEnds = 4;

    const QPixmap& EmptyBar(const QStyleOptionProgressBar& bar, qreal ratio, const QWidget* widget) const {
        const auto key = std::make_tuple(bar.rect.size(), ratio, bar.palette.cacheKey(), int(bar.state),
                                         bar.direction);
        if (emptyBar_.isNull() || key != emptyKey_) {
            emptyKey_ = key;
            emptyBar_ = QPixmap(bar.rect.size() * ratio);
            emptyBar_.setDevicePixelRatio(ratio);
            // Only the columns away from the ends are copied from it, and those the groove
            // covers whole: the fill under it never shows.
            emptyBar_.fill(bar.palette.window().color());
            QPainter p(&emptyBar_);
            QStyleOptionProgressBar groove = bar;
            groove.rect = QRect(QPoint(0, 0), bar.rect.size());
            groove.rect = subElementRect(SE_ProgressBarGroove, &groove, widget);
            baseStyle()->drawControl(CE_ProgressBarGroove, &groove, &p, widget);
        }
        return emptyBar_;
    }

    const ColourBar::Paint* paint_;
    mutable QPixmap emptyBar_;
    mutable std::tuple<QSize, qreal, qint64, int, Qt::LayoutDirection> emptyKey_{};
};

}  // namespace

ColourBar::ColourBar(const QColor& colour, int maximum, QWidget* parent)
    : QProgressBar(parent) {
    paint_.colour = colour;
    auto* style = new ColourBarStyle(&paint_);
    style->setParent(this);
    setStyle(style);
    setRange(0, maximum);
    setTextVisible(false);
    connect(this, &QProgressBar::valueChanged, this, [this](int v) {
        if (v != drawn_) behind_ = false;  // someone else set it: that is what shows now
        AskForChangedColumns();
    });
}

void ColourBar::Draw(int value) {
    value = std::clamp(value, minimum(), maximum());
    if (value == Shown()) return;
    drawn_ = value;
    behind_ = value != this->value();
    AskForChangedColumns();
}

void ColourBar::Sync() {
    if (!behind_) return;
    behind_ = false;
    setValue(drawn_);
}

bool ColourBar::event(QEvent* event) {
    // A paint shows the drawn value; anything else may look at value(), so it is set first.
    if (event->type() != QEvent::Paint) Sync();
    return QProgressBar::event(event);
}

void ColourBar::initStyleOption(QStyleOptionProgressBar* option) const {
    QProgressBar::initStyleOption(option);
    option->progress = Shown();
}

int ShownValue(const QProgressBar* bar) {
    if (const auto* c = qobject_cast<const ColourBar*>(bar)) return c->Shown();
    return bar->value();
}

QRect ColourBar::ChunkRect(int value) const {
    return Chunk(rect(), minimum(), maximum(), value, FromRight(layoutDirection(), invertedAppearance()));
}

void ColourBar::AskForChangedColumns() {
    const QRect chunk = ChunkRect(Shown());
    if (chunk.width() == drawnChunk_.width()) return;
    // The columns covered by one of the two chunks and not by the other: both start at the same
    // end of the bar, so they lie between the two edges.
    const QRect wider = chunk.width() > drawnChunk_.width() ? chunk : drawnChunk_;
    const int narrower = std::min(chunk.width(), drawnChunk_.width());
    const bool fromRight = FromRight(layoutDirection(), invertedAppearance());
    drawnChunk_ = chunk;
    update(fromRight ? wider.adjusted(0, 0, -narrower, 0) : wider.adjusted(narrower, 0, 0, 0));
}

void ColourBar::paintEvent(QPaintEvent* event) {
    paint_.area = event->rect();
    QProgressBar::paintEvent(event);
    drawnChunk_ = ChunkRect(Shown());
}

void ColourBar::resizeEvent(QResizeEvent* event) {
    QProgressBar::resizeEvent(event);
    drawnChunk_ = ChunkRect(Shown());  // the whole bar is painted again after a resize
}

}  // namespace varnek
