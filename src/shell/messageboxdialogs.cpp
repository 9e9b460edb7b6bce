#include "messageboxdialogs.h"

#include <QFileDialog>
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
    return show(owner, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No,
                defaultNo ? QMessageBox::No : QMessageBox::Yes)
           == QMessageBox::Yes;
}

void MessageBoxDialogs::tell(const QString &text, const QString &caption)
{
    show(owner, QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

QString MessageBoxDialogs::saveFileName(const QString &defaultName)
{
    QFileDialog dialog(owner, QStringLiteral("取得情報の保存先を指定してください"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("CSVファイル (*.csv)"));
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
