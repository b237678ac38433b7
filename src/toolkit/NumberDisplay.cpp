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
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "toolkit/ColourBar.h"

namespace varnek {
namespace {

struct Digits {
    explicit Digits(int value) : n(std::snprintf(text, sizeof text, "%d", value)) {}
    QLatin1StringView view() const { return {text, n}; }
    char text[16];
    int n;
};

template <class Display>
void Show(Display* display, int value) {
    const Digits digits(value);
    if (display->text() != digits.view()) display->setText(digits.view());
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

void ShowNumber(QLineEdit* display, int value) {
    // A live number's text may be behind the number it draws: compared with the old text, an
    // equal one would not be set and the drawn number would stay.
    if (auto* live = qobject_cast<LiveNumber*>(display)) live->Sync();
    Show(display, value);
}
void ShowNumber(QLabel* display, int value) { Show(display, value); }

LiveNumber::LiveNumber(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    SetUpLiveNumber(this);
    // Someone else set the text: it is what the display shows from now on.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == drawn_) return;
        own_ = false;
        behind_ = false;
    });
}

namespace {

// Plain digits on a read-only line, without a selection or a hidden echo, and in the palette's
// text colour. A style sheet of the display's own may set its frame and background (the style
// draws those, as for the line edit) but no colour of the text, which the line edit would take
// from the sheet's rules for its state.
bool PlainText(const QLineEdit& e) {
    return e.isReadOnly() && e.echoMode() == QLineEdit::Normal && !e.hasSelectedText() &&
           !e.styleSheet().contains(QLatin1String("color"), Qt::CaseInsensitive) &&
           qApp->styleSheet().isEmpty();
}

}  // namespace

bool LiveNumber::DrawsItself() { return PlainText(*this) && Glyphs().valid; }

void LiveNumber::Draw(int value) {
    const Digits digits(value);
    if (own_ ? drawn_ == digits.view() : text() == digits.view()) return;
    if (!DrawsItself()) {
        Sync();
        own_ = false;
        setText(digits.view());
        return;
    }
    drawn_ = digits.view();
    own_ = true;
    behind_ = text() != drawn_;
    laidOut_ = false;
    update();
}

void LiveNumber::Sync() {
    if (!behind_) return;
    behind_ = false;
    setText(drawn_);
}

bool LiveNumber::event(QEvent* event) {
    // A paint shows the drawn number; anything else (a click, the focus, a show, a change of
    // font) may look at the text, so it is set first.
    if (event->type() != QEvent::Paint) {
        Sync();
        if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
            laidOut_ = false;
            glyphsBuilt_ = false;
        }
    }
    return QLineEdit::event(event);
}

const LiveNumber::GlyphTable& LiveNumber::Glyphs() {
    if (glyphsBuilt_) return glyphs_;
    glyphsBuilt_ = true;
    glyphs_ = GlyphTable();
    if (layoutDirection() != Qt::LeftToRight) return glyphs_;
    // Laid out as the line edit lays out its text: the widget's font, one line.
    QTextLayout line(QString::fromLatin1(GlyphTable::kCharacters), font());
    QTextOption option = line.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    line.setTextOption(option);
    line.beginLayout();
    const QTextLine l = line.createLine();
    line.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    const std::size_t n = glyphs_.index.size();
    // One font for all of them, one glyph each, left to right.
    if (runs.size() != 1 || static_cast<std::size_t>(runs[0].glyphIndexes().size()) != n) return glyphs_;
    const QList<quint32> index = runs[0].glyphIndexes();
    const QList<QPointF> at = runs[0].positions();
    for (std::size_t i = 0; i < n; ++i) {
        const qreal next = i + 1 < n ? at[qsizetype(i + 1)].x() : l.naturalTextWidth();
        glyphs_.index[i] = index[qsizetype(i)];
        glyphs_.advance[i] = next - at[qsizetype(i)].x();
        if (glyphs_.advance[i] <= 0) return glyphs_;
    }
    glyphs_.font = runs[0].rawFont();
    glyphs_.baseline = at[0].y();
    glyphs_.ascent = qRound(l.ascent());
    glyphs_.valid = true;
    return glyphs_;
}

void LiveNumber::LayOut() {
    if (laidOut_) return;
    QList<quint32> index;
    QList<QPointF> at;
    index.reserve(drawn_.size());
    at.reserve(drawn_.size());
    qreal x = 0;
    for (const QChar c : std::as_const(drawn_)) {
        // The table's order: the ten digits, then the minus sign.
        const auto i = c == u'-' ? std::size_t{10} : static_cast<std::size_t>(c.unicode() - u'0');
        index.append(glyphs_.index[i]);
        at.append(QPointF(x, glyphs_.baseline));
        x += glyphs_.advance[i];
    }
    run_.setRawFont(glyphs_.font);
    run_.setGlyphIndexes(index);
    run_.setPositions(at);
    naturalWidth_ = x;
    laidOut_ = true;
}

void LiveNumber::paintEvent(QPaintEvent* event) {
    if (own_ && !DrawsItself()) {
        Sync();
        own_ = false;
    }
    if (!own_) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The line edit's own geometry: the style's contents rectangle less the text margins, a
    // line of the font's height in it with 2 px on each side, aligned as the line edit aligns.
    constexpr int kHorizontalMargin = 2;
    constexpr int kVerticalMargin = 1;
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QFontMetrics fm = fontMetrics();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int top = r.y() + (r.height() - fm.height() + 1) / 2;
    if (align & Qt::AlignBottom) top = r.y() + r.height() - fm.height() - kVerticalMargin;
    else if (align & Qt::AlignTop) top = r.y() + kVerticalMargin;
    const QRect line(r.x() + kHorizontalMargin, top, r.width() - 2 * kHorizontalMargin, fm.height());
    LayOut();
    const int widthUsed = qRound(naturalWidth_) + 1;
    int scroll = 0;
    if (widthUsed > line.width()) {
        // Wider than the display: scrolled so that the end shows, as the line edit scrolls to
        // its cursor (at the end of a text set) from a text that fitted.
        const int cursor = qRound(naturalWidth_);
        if (cursor >= line.width()) scroll = cursor - line.width() + 1;
    } else if (align & Qt::AlignRight) {
        scroll = widthUsed - line.width() + 1;
    } else if (align & Qt::AlignHCenter) {
        scroll = (widthUsed - line.width()) / 2;
    }

    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setClipRect(r);
    p.setPen(palette().text().color());
    p.drawGlyphRun(line.topLeft() - QPoint(scroll, glyphs_.ascent - fm.ascent()), run_);
}

void ShowBar(QProgressBar* bar, int value) {
    // A colour bar's value may be behind the one it draws (see ShowNumber).
    if (auto* colour = qobject_cast<ColourBar*>(bar)) colour->Sync();
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

}  // namespace varnek
