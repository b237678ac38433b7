#include "toolkit/ColourBar.h"

#include <QApplication>
#include <QPixmap>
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
// style, chunk a solid rectangle of the bar's colour over it. The empty bar (the window's
// colour and the groove) is kept as a picture and drawn again only when the bar's size, palette
// or state changes; a paint copies the part of it that it covers (mostly a few columns where
// the chunk's edge moved) and fills the chunk.
class ColourBarStyle : public QProxyStyle {
public:
    explicit ColourBarStyle(const QColor* colour)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), colour_(colour) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (element != CE_ProgressBar || !bar) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->drawPixmap(bar->rect.topLeft(), EmptyBar(*bar, painter->device()->devicePixelRatio(), widget));
        const QRect chunk = Chunk(bar->rect, bar->minimum, bar->maximum, bar->progress,
                                  FromRight(bar->direction, bar->invertedAppearance));
        if (!chunk.isEmpty()) painter->fillRect(chunk, *colour_);
    }

private:
    const QPixmap& EmptyBar(const QStyleOptionProgressBar& bar, qreal ratio, const QWidget* widget) const {
        const auto key = std::make_tuple(bar.rect.size(), ratio, bar.palette.cacheKey(), int(bar.state),
                                         bar.direction);
        if (emptyBar_.isNull() || key != emptyKey_) {
            emptyKey_ = key;
            emptyBar_ = QPixmap(bar.rect.size() * ratio);
            emptyBar_.setDevicePixelRatio(ratio);
            QPainter p(&emptyBar_);
            QStyleOptionProgressBar groove = bar;
            groove.rect = QRect(QPoint(0, 0), bar.rect.size());
            // The window's colour where the groove's rounded corners leave the widget uncovered.
            p.fillRect(groove.rect, bar.palette.window());
            groove.rect = subElementRect(SE_ProgressBarGroove, &groove, widget);
            baseStyle()->drawControl(CE_ProgressBarGroove, &groove, &p, widget);
        }
        return emptyBar_;
    }

    const QColor* colour_;
    mutable QPixmap emptyBar_;
    mutable std::tuple<QSize, qreal, qint64, int, Qt::LayoutDirection> emptyKey_{};
};

}  // namespace

ColourBar::ColourBar(const QColor& colour, int maximum, QWidget* parent)
    : QProgressBar(parent), colour_(colour) {
    auto* style = new ColourBarStyle(&colour_);
    style->setParent(this);
    setStyle(style);
    setRange(0, maximum);
    setTextVisible(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QProgressBar::valueChanged, this, &ColourBar::AskForChangedColumns);
}

QRect ColourBar::ChunkRect(int value) const {
    return Chunk(rect(), minimum(), maximum(), value, FromRight(layoutDirection(), invertedAppearance()));
}

void ColourBar::AskForChangedColumns() {
    const QRect chunk = ChunkRect(value());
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
    QProgressBar::paintEvent(event);
    drawnChunk_ = ChunkRect(value());
}

void ColourBar::resizeEvent(QResizeEvent* event) {
    QProgressBar::resizeEvent(event);
    drawnChunk_ = ChunkRect(value());  // the whole bar is painted again after a resize
}

}  // namespace varnek
