/*
 * Implements the colour drop-down. The constructor fills it with kPalette items, each holding its
 * Rgb as item data, then adds a last "Other..." item with no data. select keeps colour_ and the
 * shown item in step, and inserts a hex-named item before "Other..." for a colour not yet listed.
 * activate tells palette items from "Other..." by their data and sends "Other..." through
 * chooseOther. Only a choice made through activate emits committed.
 */
#include "app/tableattr/ColourSelector.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace varnek {
namespace {

struct NamedColour {
    const char* name;
    Rgb colour;
};

// The row colours the program starts with first, then further plain colours.
constexpr NamedColour kPalette[] = {
    {"Red", 0xFF0000},       {"Light green", 0x80FF00}, {"Blue", 0x0000FF},
    {"Black", 0x000000},     {"Pink", 0xFF80C0},        {"Yellow", 0xFFFF00},
    {"Olive", 0x808000},     {"Purple", 0x800080},      {"Light cyan", 0x80FFFF},
    {"Rose", 0xFF0080},      {"Indigo", 0x400080},      {"Magenta", 0xFF00FF},
    {"Green", 0x008000},     {"Slate", 0x408080},       {"Maroon", 0x800000},
    {"White", 0xFFFFFF},     {"Light grey", 0xC0C0C0},  {"Grey", 0x808080},
    {"Dark grey", 0x404040}, {"Cyan", 0x00FFFF},        {"Lime", 0x00FF00},
    {"Orange", 0xFF8000},    {"Teal", 0x008080},        {"Navy", 0x000080},
    {"Brown", 0x804000},
};

// The grey border runs along pixels 0 to 13, so white and other light swatches stay visible in the
// list.
QIcon Swatch(Rgb colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(ToQColor(colour));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

QString HexName(Rgb colour) {
    // The mask keeps the low 24 bits and the number is padded to six hex digits, e.g. 0x80FF00
    // becomes "#80FF00".
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

ColourSelector::ColourSelector(QWidget* parent) : QComboBox(parent) {
    for (const NamedColour& c : kPalette)
        addColourItem(count(), QString::fromLatin1(c.name), c.colour);
    // The missing item data is how findColour and activate tell this entry apart from the colours.
    addItem(QStringLiteral("Other..."));  // no colour of its own
    chooseOther = [this](Rgb current) -> std::optional<Rgb> {
        const QColor chosen =
            QColorDialog::getColor(ToQColor(current), this, QStringLiteral("Indicator color"));
        if (!chosen.isValid()) return std::nullopt;
        // The mask keeps the result in the same 24-bit form as the palette values that findColour
        // compares against.
        return FromQColor(chosen) & 0xFFFFFF;
    };
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);  // whole names in the list
    // The list starts on the first palette colour without emitting committed.
    select(kPalette[0].colour);
    connect(this, &QComboBox::activated, this, &ColourSelector::activate);
}

void ColourSelector::SetColour(Rgb colour) {
    select(colour);
}

int ColourSelector::findColour(Rgb colour) const {
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        // The first item whose data matches wins; "Other..." has invalid data and is skipped.
        if (data.isValid() && data.toInt() == colour) return i;
    }
    return -1;
}

void ColourSelector::addColourItem(int pos, const QString& name, Rgb colour) {
    insertItem(pos, Swatch(colour), name, colour);
}

void ColourSelector::select(Rgb colour) {
    colour_ = colour;
    int index = findColour(colour);
    const QSignalBlocker quiet(this);
    if (index < 0) {
        // count() - 1 is the position of "Other...", so the new item goes just before it; with 25
        // palette items, the hex item takes index 25 and "Other..." moves to 26.
        index = count() - 1;  // before "Other..."
        addColourItem(index, HexName(colour), colour);
    }
    setCurrentIndex(index);
}

void ColourSelector::activate(int index) {
    const QVariant data = itemData(index);
    if (data.isValid()) {
        colour_ = data.toInt();
        emit committed();
        return;
    }
    // "Other...": the list shows the held colour again unless a new one is chosen.
    const std::optional<Rgb> chosen = chooseOther ? chooseOther(colour_) : std::nullopt;
    select(chosen.value_or(colour_));
    if (chosen) emit committed();
}

}  // namespace varnek
