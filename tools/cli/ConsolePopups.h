// The pop-ups of the link core on a terminal without a display: nothing is shown while a command
// runs. A message (the transport's only one: the server has closed the connection) is kept so
// that the command's one error line can name it; questions are answered no and file dialogs
// choose nothing, because a command never asks.
#pragma once

#include <QString>
#include <functional>

#include "core/Popups.h"

namespace varnek::cli {

class ConsolePopups : public Popups {
public:
    void MessagePopup(const QString& title, const QString& text) override {
        lastMessage = text.trimmed();
        lastTitle = title;
        if (onMessage) onMessage();
    }
    int ConfirmPopup(const QString&, const QString&) override { return 0; }
    FileSelection FileSelectPopup(const FileSelectRequest&) override { return {}; }

    QString lastTitle;
    QString lastMessage;
    // Runs after each message (the session ends a wait that would never end otherwise).
    std::function<void()> onMessage;
};

}  // namespace varnek::cli
