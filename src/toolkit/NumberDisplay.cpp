#include "toolkit/NumberDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

namespace varnek {
namespace {

template <class Display>
void Show(Display* display, int value) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    const QLatin1StringView text(digits, n);
    if (display->text() != text) display->setText(text);
}

// The platform style, with a line edit's panel drawn from pictures kept per size, state and
// palette. The style draws the panel with antialiased rounded rectangles, a large share of a
// display's paint; the picture (transparent where the style draws nothing) is drawn over
// whatever lies under the display, as the style's own drawing would be.
class FramePictureStyle : public QProxyStyle {
public:
    FramePictureStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        const QTransform& t = painter->worldTransform();
        const bool wholePixels = t.type() <= QTransform::TxTranslate && t.dx() == qRound(t.dx()) &&
                                 t.dy() == qRound(t.dy());
        if (element != PE_PanelLineEdit || frame == nullptr || option->rect.isEmpty() || !wholePixels ||
            painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->drawPixmap(option->rect.topLeft(),
                            Picture(*frame, painter->device()->devicePixelRatio(), widget));
    }

private:
    using Key = std::tuple<QSize, qreal, qint64, int, int, int, int, int, int>;
    struct Entry {
        Key key;
        QPixmap picture;
    };
    // A few sizes and states of a few palettes are in use at a time.
    static constexpr std::size_t kPictures = 16;

    const QPixmap& Picture(const QStyleOptionFrame& frame, qreal ratio, const QWidget* widget) const {
        const Key key{frame.rect.size(),
                      ratio,
                      frame.palette.cacheKey(),
                      int(frame.palette.currentColorGroup()),
                      int(frame.state),
                      int(frame.direction),
                      frame.lineWidth,
                      frame.midLineWidth,
                      int(frame.features)};
        for (const Entry& e : pictures_)
            if (!e.picture.isNull() && e.key == key) return e.picture;
        Entry& e = pictures_[next_];
        next_ = (next_ + 1) % kPictures;
        e.key = key;
        e.picture = QPixmap(frame.rect.size() * ratio);
        e.picture.setDevicePixelRatio(ratio);
        e.picture.fill(Qt::transparent);
        QPainter p(&e.picture);
        QStyleOptionFrame atOrigin = frame;
        atOrigin.rect = QRect(QPoint(0, 0), frame.rect.size());
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, &atOrigin, &p, widget);
        return e.picture;
    }

    mutable std::array<Entry, kPictures> pictures_{};
    mutable std::size_t next_ = 0;
};

}  // namespace

void SetUpLiveNumber(QLineEdit* display) {
    // One style for all displays, so that displays of one size and state share their picture.
    static QPointer<FramePictureStyle> style;
    if (style.isNull()) {
        style = new FramePictureStyle;
        style->setParent(QCoreApplication::instance());
    }
    display->setStyle(style);
    // Digits and a minus sign have no ligatures or marks to place: shaping them changes no
    // pixel. Only this attribute is set; the rest of the font still follows the parent's.
    QFont font = display->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    display->setFont(font);
}

void ShowNumber(QLineEdit* display, int value) { Show(display, value); }
void ShowNumber(QLabel* display, int value) { Show(display, value); }

void ShowBar(QProgressBar* bar, int value) {
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

}  // namespace varnek
