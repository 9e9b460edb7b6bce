#include "messageboxdialogs.h"

#include "shell/csvsavedialog.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::StandardButton show(QWidget *owner, QMessageBox::Icon icon, const QString &text,
                                 const QString &caption, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

bool MessageBoxDialogs::ask(const QString &text, const QString &caption, bool defaultNo)
{
    if (dismissed)
        return false;
    return show(owner, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No,
                defaultNo ? QMessageBox::No : QMessageBox::Yes)
           == QMessageBox::Yes;
}

void MessageBoxDialogs::tell(const QString &text, const QString &caption)
{
    if (dismissed)
        return;
    show(owner, QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

QString MessageBoxDialogs::saveFileName(const QString &defaultName)
{
    if (dismissed)
        return {};
    CsvSaveDialog dialog(owner, QStringLiteral("取得情報の保存先を指定してください"));
    // Qt's own dialog: a desktop's dialog would ask about the name before its completion.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("CSVファイル (*.csv)"));
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void MessageBoxDialogs::dismissAll()
{
    dismissed = true;
    // Each nested event loop ends as control returns to it, innermost first.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else if (window->windowType() == Qt::Popup)
            window->close();
    }
}
