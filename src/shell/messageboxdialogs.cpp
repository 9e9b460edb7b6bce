#include "messageboxdialogs.h"

#include "extraction/csvoutput.h"
#include "shell/csvsavedialog.h"
#include "shell/windowlook.h"
#include "shell/windowsettings.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

namespace {

// Qt's Japanese texts lack the word its file list gives a folder as its type.
class JapaneseTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir() && !info.isRoot())
            return QStringLiteral("フォルダ");
        return QFileIconProvider::type(info);
    }
};

// open: where the box is listed while it is open.
QMessageBox::StandardButton show(QWidget *owner, QMessageBox::Icon icon, const QString &text,
                                 const QString &caption, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton, QList<QPointer<QMessageBox>> *open = nullptr)
{
    QMessageBox box(icon, caption, text, buttons, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setDefaultButton(defaultButton);
    if (open)
        open->append(&box);
    const auto answer = QMessageBox::StandardButton(box.exec());
    if (open)
        open->removeAll(&box);
    return answer;
}

} // namespace

bool MessageBoxDialogs::ask(const QString &text, const QString &caption, bool defaultNo)
{
    if (dismissed)
        return false;
    return show(owner, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No,
                defaultNo ? QMessageBox::No : QMessageBox::Yes, &questions)
           == QMessageBox::Yes;
}

void MessageBoxDialogs::tell(const QString &text, const QString &caption)
{
    if (dismissed)
        return;
    show(owner, QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

SaveChoice MessageBoxDialogs::saveFileName(const QString &defaultName, CsvEncoding fileType)
{
    if (dismissed)
        return {};
    JapaneseTypes types; // outlives the dialog, which uses it to its end
    CsvSaveDialog dialog(owner, QStringLiteral("取得情報の保存先を指定してください"));
    // Qt's own dialog: a desktop's dialog would ask about the name before its completion.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&types);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(CsvFileTypeFilters());
    dialog.selectNameFilter(CsvFileType(fileType));
    // The folder chosen last, across starts; a name with a folder of its own goes there.
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    const QString lastFolder = settings.value("SaveDialog/Folder").toString();
    if (QFileInfo(defaultName).isRelative() && !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        dialog.setDirectory(lastFolder);
    dialog.selectFile(defaultName);
    fitOwnersScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    settings.setValue("SaveDialog/Folder", QFileInfo(chosen).absolutePath());
    return {chosen, CsvFileTypeEncoding(dialog.selectedNameFilter())};
}

void MessageBoxDialogs::withdrawQuestions()
{
    // Each question's event loop ends as control returns to it, after what the caller shows next.
    for (const QPointer<QMessageBox> &question : std::as_const(questions)) {
        if (question)
            question->reject();
    }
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
