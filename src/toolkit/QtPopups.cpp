#include "toolkit/QtPopups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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

// The dialog names its accept button "Open" while a folder is selected (accepting then opens
// the folder). The program's file dialogs confirm with "OK" in every state: the label is put
// back after each change of the selection or of the typed name, the changes the dialog itself
// relabels the button on.
void KeepAcceptLabel(QFileDialog& dialog, const QString& label) {
    dialog.setLabelText(QFileDialog::Accept, label);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (box == nullptr) return;
    QPushButton* accept = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            accept = qobject_cast<QPushButton*>(b);
    if (accept == nullptr) return;
    const auto relabel = [accept, label] { accept->setText(label); };
    for (auto* name : dialog.findChildren<QLineEdit*>())
        QObject::connect(name, &QLineEdit::textChanged, accept, relabel);
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (QItemSelectionModel* selection = view->selectionModel()) {
            QObject::connect(selection, &QItemSelectionModel::selectionChanged, accept, relabel);
            QObject::connect(selection, &QItemSelectionModel::currentChanged, accept, relabel);
        }
    }
    QObject::connect(&dialog, &QFileDialog::directoryEntered, accept, relabel);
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
    KeepAcceptLabel(dialog, QStringLiteral("OK"));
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
