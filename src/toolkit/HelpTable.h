// Right-click help for every control from one table: one application-wide event filter looks
// up the clicked widget (or the nearest registered widget above it) and shows its help text.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

class QWidget;

namespace varnek {

class Popups;

class HelpTable : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application; it is removed again when the table is destroyed.
    explicit HelpTable(Popups& popups, QObject* parent = nullptr);
    ~HelpTable() override;

    // Registers (or replaces) the help of `widget`; it covers the widget's children too.
    void add(QWidget* widget, const QString& title, const QString& text);

    bool hasHelp(QWidget* widget) const;
    // The help that a right click on `widget` would show (its own or that of an ancestor).
    std::optional<std::pair<QString, QString>> helpFor(QWidget* widget) const;
    // Shows that help, if any, as a message pop-up.
    void showHelp(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Help {
        QString title;
        QString text;
    };
    const Help* find(QWidget* widget) const;

    Popups& popups_;
    QHash<const QWidget*, Help> help_;
};

}  // namespace varnek
