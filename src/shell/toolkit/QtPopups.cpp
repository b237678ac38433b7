#include "shell/toolkit/QtPopups.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>

namespace varnek {

QtPopups::~QtPopups() {
    if (waitCursorOn_) QGuiApplication::restoreOverrideCursor();
}

namespace {

// A message box is only as wide as its text and buttons; a short text leaves a title bar
// too narrow for the title (the window manager then shortens it). Reserve the title's width
// in the title-bar font beside a window icon and three title-bar buttons.
void KeepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 4 * bar;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

QWidget* QtPopups::dialogParent() const {
    if (parent_) return parent_;
    return QApplication::activeWindow();
}

void QtPopups::MessagePopup(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    KeepTitleWhole(box);
    box.exec();
}

int QtPopups::ConfirmPopup(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    KeepTitleWhole(box);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

FileSelection QtPopups::FileSelectPopup(const FileSelectRequest& request) {
    QFileDialog dialog(dialogParent(), request.title, request.defaultDirectory);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The same dialog picks files to read: choosing an existing file must not ask to replace it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.allowCreateDirectories) dialog.setOption(QFileDialog::ReadOnly);
    if (request.mustExist) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    if (!request.filter.isEmpty()) {
        dialog.setNameFilter(request.filter);
        // "*.ini" alone: a name typed without extension gets ".ini".
        static const QRegularExpression single(QStringLiteral("^\\*\\.(\\w+)$"));
        const auto match = single.match(request.filter.trimmed());
        if (match.hasMatch()) dialog.setDefaultSuffix(match.captured(1));
    }
    if (!request.defaultFileName.isEmpty()) dialog.selectFile(request.defaultFileName);

    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return {};
    FileSelection selection;
    selection.path = files.first();
    selection.result = QFileInfo(selection.path).isFile() ? 1 : 2;
    return selection;
}

void QtPopups::SetWaitCursor(bool on) {
    if (on == waitCursorOn_) return;
    waitCursorOn_ = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace varnek
