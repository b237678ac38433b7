#include "toolkit/Colours.h"

#include <QAbstractButton>
#include <QVariant>

namespace varnek {

QColor ToQColor(Rgb rgb) {
    if (rgb == kTransparent) return QColor(Qt::transparent);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

Rgb FromQColor(const QColor& colour) {
    if (colour.alpha() == 0) return kTransparent;
    return MakeColor(colour.red(), colour.green(), colour.blue());
}

namespace {
constexpr char kFaceProperty[] = "varnekButtonColour";
}

Rgb GetButtonColor(const QAbstractButton* button) {
    if (button == nullptr) return kTransparent;
    const QVariant face = button->property(kFaceProperty);
    return face.isValid() ? face.toInt() : kTransparent;
}

void SetButtonColor(QAbstractButton* button, Rgb rgb) {
    if (button == nullptr) return;
    button->setProperty(kFaceProperty, rgb);
    if (rgb == kTransparent) {
        button->setStyleSheet(QString());
        return;
    }
    // Fusion draws a palette colour as a light gradient (pure red comes out pink), so the
    // face is painted flat from a style sheet; the border and the pressed and dimmed states
    // keep the button recognisable as one.
    const QColor face = ToQColor(rgb);
    const QString text =
        face.lightness() < 110 ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
    const QString sheet =
        QStringLiteral("QAbstractButton { background-color: %1; color: %2;"
                       " border: 1px solid #7a7a7a; border-radius: 3px;"
                       " padding: 2px 4px; min-height: 14px; }"
                       "QAbstractButton:pressed, QAbstractButton:checked"
                       " { background-color: %3; border-color: #404040; }"
                       "QAbstractButton:disabled { color: #8a8a8a; border-color: #b0b0b0; }")
            .arg(face.name(), text, face.darker(115).name());
    // Setting a sheet parses it and polishes the button again even when it is the one the
    // button has (the navigation colours every button on each switch of panel).
    if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
}

}  // namespace varnek
