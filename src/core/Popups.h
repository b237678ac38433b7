// The pop-ups of the program behind one interface: the real one shows Qt dialogs, tests use
// ScriptedPopups (answers given in advance, every title and text recorded).
#pragma once

#include <QList>
#include <QString>

namespace varnek {

struct FileSelectRequest {
    QString defaultDirectory;
    QString defaultFileName;
    QString filter;  // e.g. "*.ini"
    QString title;
    bool allowCreateDirectories = true;
    bool mustExist = false;  // a dialog that opens a file: only existing files can be chosen
};

struct FileSelection {
    int result = 0;  // 0 nothing chosen, 1 an existing file, 2 a new file
    QString path;
};

class Popups {
public:
    virtual ~Popups() = default;
    virtual void MessagePopup(const QString& title, const QString& text) = 0;
    // 1 for yes, 0 for no.
    virtual int ConfirmPopup(const QString& title, const QString& text) = 0;
    virtual FileSelection FileSelectPopup(const FileSelectRequest& request) = 0;
    // Busy cursor while a blocking step runs (the TCP connect).
    virtual void SetWaitCursor(bool on) { (void)on; }
};

// Records every pop-up; answers confirmations and file dialogs from queues filled in advance
// (a confirmation with an empty queue answers no, a file dialog answers "nothing chosen").
class ScriptedPopups : public Popups {
public:
    struct Shown {
        QString kind;  // "message", "confirm" or "file"
        QString title;
        QString text;
    };

    void MessagePopup(const QString& title, const QString& text) override {
        shown.append({QStringLiteral("message"), title, text});
    }
    int ConfirmPopup(const QString& title, const QString& text) override {
        shown.append({QStringLiteral("confirm"), title, text});
        return confirmAnswers.isEmpty() ? 0 : confirmAnswers.takeFirst();
    }
    FileSelection FileSelectPopup(const FileSelectRequest& request) override {
        shown.append({QStringLiteral("file"), request.title, request.defaultFileName});
        lastFileRequest = request;
        return fileAnswers.isEmpty() ? FileSelection{} : fileAnswers.takeFirst();
    }
    void SetWaitCursor(bool on) override { waitCursorChanges.append(on); }

    // Messages only (confirmations and file dialogs left out).
    QList<Shown> messages() const {
        QList<Shown> out;
        for (const auto& s : shown)
            if (s.kind == QLatin1String("message")) out.append(s);
        return out;
    }

    QList<Shown> shown;
    QList<int> confirmAnswers;
    QList<FileSelection> fileAnswers;
    FileSelectRequest lastFileRequest;
    QList<bool> waitCursorChanges;
};

}  // namespace varnek
