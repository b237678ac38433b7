#include "toolkit/HelpTable.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "core/Popups.h"

namespace varnek {

HelpTable::HelpTable(Popups& popups, QObject* parent) : QObject(parent), popups_(popups) {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

HelpTable::~HelpTable() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void HelpTable::add(QWidget* widget, const QString& title, const QString& text) {
    if (widget == nullptr) return;
    if (!help_.contains(widget)) {
        connect(widget, &QObject::destroyed, this, [this, widget] { help_.remove(widget); });
    }
    help_.insert(widget, Help{title, text});
}

bool HelpTable::hasHelp(QWidget* widget) const {
    return help_.contains(widget);
}

const HelpTable::Help* HelpTable::find(QWidget* widget) const {
    // Up the parent chain, but not beyond the window the click happened in.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const auto it = help_.constFind(w);
        if (it != help_.constEnd()) return &it.value();
        if (w->isWindow()) break;
    }
    return nullptr;
}

std::optional<std::pair<QString, QString>> HelpTable::helpFor(QWidget* widget) const {
    const Help* help = find(widget);
    if (help == nullptr) return std::nullopt;
    return std::make_pair(help->title, help->text);
}

void HelpTable::showHelp(QWidget* widget) {
    const Help* help = find(widget);
    if (help == nullptr) return;
    const Help copy = *help;  // the pop-up runs an event loop; the table may change meanwhile
    popups_.MessagePopup(copy.title, copy.text);
}

bool HelpTable::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::ContextMenu) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);

    if (type == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) return false;
        if (find(widget) == nullptr) return false;
        showHelp(widget);
        return true;
    }
    // The right press has already shown the help; the context-menu event that the platform
    // sends after it only has to be kept from the control. The menu key shows the help.
    if (find(widget) == nullptr) return false;
    if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse)
        showHelp(widget);
    return true;
}

}  // namespace varnek
