/*
 * Builds offscreen copies of the program's widgets in this process and measures them, returning
 * points, rectangles and pictures the test compares with the real display. Each widget is given
 * WA_DontShowOnScreen and then shown, so Qt lays it out without putting it on the display. The
 * save-dialog helpers share one builder that makes a non-native file dialog, resizes it and maps
 * the chosen child's centre into dialog coordinates. compareDialog and messageBox grab each widget
 * as an RGB32 image. messageBox also grabs again with blank icons to find the pixels that depend
 * on the icons.
 */
#include "layouts.h"

#include "shell/checklistbox.h"
#include "shell/csvsavedialog.h"
#include "shell/comparedialog.h"
#include "shell/userdialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <functional>

namespace Layouts {

QPoint checkBoxOfRow(const CheckListBox *list, int row)
{
    // The check indicator opens the row after the focus margin (QCommonStyle's item layout).
    const QRect rect = list->visualItemRect(list->item(row));
    // Focus-frame margin plus one; with a margin of 2 and an indicator of 13, the point is left +
    // 3 + 6.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    const QPoint inList(rect.left() + margin + indicator / 2, rect.center().y());
    // visualItemRect is in viewport coordinates, so the point is mapped up to the top-level
    // window.
    return list->viewport()->mapTo(list->window(), inList);
}

bool rowVisible(const CheckListBox *list, int row)
{
    // The whole row rectangle must lie inside the viewport, so a row cut at the edge counts as not
    // visible.
    return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
}

namespace {

// The middle of a control of the save dialog, made as MessageBoxDialogs::saveFileName makes it.
QPoint inSaveDialog(const QSize &dialogSize, const std::function<const QWidget *(const QFileDialog &)> &control)
{
    QFileDialog dialog(nullptr, QStringLiteral("取得情報の保存先を指定してください"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(CsvFileTypeFilters());
    // Non-native, so the button box and combo box are Qt child widgets that findChild can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    // Resized after show, so the layout places the children for the given size before they are
    // measured.
    dialog.resize(dialogSize);
    const QWidget *widget = control(dialog);
    // The point is relative to the dialog, so the caller adds the dialog's on-screen client
    // origin.
    return widget->mapTo(&dialog, widget->rect().center());
}

} // namespace

QPoint saveButton(const QSize &dialogSize)
{
    return inSaveDialog(dialogSize, [](const QFileDialog &dialog) {
        return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
    });
}

QPoint fileTypeBox(const QSize &dialogSize)
{
    return inSaveDialog(dialogSize, [](const QFileDialog &dialog) {
        return dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    });
}

Menu contextMenu()
{
    // Made as MainWindow::contextMenuEvent makes it.
    QMenu menu;
    // With collapsible separators Qt would hide the leading separator, and every entry would sit
    // higher.
    menu.setSeparatorsCollapsible(false);
    menu.addSeparator();
    QAction *accessCheck = menu.addAction("アクセス制限確認(&D)");
    QAction *compare = menu.addAction("前回の取得結果と比較(&C)...");
    // Entry centres are in menu coordinates; the size lets the caller tell where the menu opened.
    return {menu.sizeHint(), menu.actionGeometry(accessCheck).center(), menu.actionGeometry(compare).center()};
}

Dialog compareDialog(const QString &browse)
{
    // Declines every question, shows nothing and returns an empty save choice, so building the
    // dialog can never open a box.
    struct Silent : UserDialogs
    {
        bool ask(const QString &, const QString &, bool) override { return false; }
        void tell(const QString &, const QString &) override {}
        SaveChoice saveFileName(const QString &, CsvEncoding) override { return {}; }
        void withdrawQuestions() override {}
    } dialogs;
    CompareDialog dialog(dialogs, ProgressRecords(), [](const QString &) {}, nullptr);
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        // Texts are changed before show, so the buttons are laid out for the new words.
        if (button->text() == u"参照...")
            button->setText(browse);
    }
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    Dialog result;
    // RGB32 matches the format that screenshots are converted to, so pixels compare directly.
    result.image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QWidget *control : dialog.findChildren<QWidget *>()) {
        // geometry() is relative to the parent, so only controls placed directly on the dialog are
        // in dialog coordinates.
        if (control->objectName().isEmpty())
            continue;
        result.controls[control->objectName()] = control->geometry();
        if (qobject_cast<const QLineEdit *>(control))
            result.fields += control->geometry();
    }
    return result;
}

MessageBox messageBox(const MessageBoxLook &look)
{
    // Made as MessageBoxDialogs and QMessageBox::warning make their boxes.
    QMessageBox box(look.icon, look.caption, look.text, look.buttons);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setDefaultButton(look.defaultButton);
    for (auto it = look.buttonTexts.cbegin(); it != look.buttonTexts.cend(); ++it)
        box.button(it.key())->setText(it.value());
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    MessageBox result;
    result.image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QAbstractButton *button : box.buttons())
        result.buttons[box.standardButton(button)] = QRect(button->mapTo(&box, QPoint(0, 0)), button->size());

    // Each button's icon is the smallest rectangle holding what changes when it is drawn empty.
    QPixmap empty(box.buttons().constFirst()->iconSize());
    empty.fill(Qt::transparent);
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon(empty));
    const QImage withoutIcons = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QRect &area : std::as_const(result.buttons)) {
        QRect icon;
        // Each differing pixel is added as a 1×1 rectangle, giving the bounding box; a button that
        // draws no icon adds an empty rectangle.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (result.image.pixel(x, y) != withoutIcons.pixel(x, y))
                    icon |= QRect(x, y, 1, 1);
        result.icons += icon;
    }
    return result;
}

} // namespace Layouts
