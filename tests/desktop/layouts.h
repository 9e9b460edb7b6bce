#pragma once

#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

class CheckListBox;
class QWidget;

// Where things sit in the program's windows, measured on the same Qt widgets
// made in this process: it runs on the same display with the same fonts,
// style and translation, so its widgets lay out as the program's do.
namespace Layouts {

// The middle of a row's check box, in the coordinates of the list's window.
QPoint checkBoxOfRow(const CheckListBox *list, int row);
// Whether the row shows whole without scrolling.
bool rowVisible(const CheckListBox *list, int row);

// The save dialog's 保存 button, for a dialog of this size.
QPoint saveButton(const QSize &dialogSize);
// Its file-type box.
QPoint fileTypeBox(const QSize &dialogSize);

// The main window's context menu and where its entries lie.
struct Menu
{
    QSize size;
    QPoint accessCheck;
    QPoint compare;
};
Menu contextMenu();

// The compare dialog as the program shows it when it opens, and where its controls sit.
struct Dialog
{
    QImage image;
    QMap<QString, QRect> controls; // by object name
    // The fields: the one with the focus shows a blinking cursor, so they do not count.
    QRegion fields;
};
// browse: the text of its 参照... buttons, so that a dialog with other words can be made as well.
Dialog compareDialog(const QString &browse = QStringLiteral("参照..."));

// A message box as the program or Qt shows it. The caption counts: Qt widens a box to fit it.
struct MessageBoxLook
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Every button's text, so that a box with Qt's English texts can be made as well.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
};

// Such a box made in this process, and where its buttons sit.
struct MessageBox
{
    QImage image;
    QMap<QMessageBox::StandardButton, QRect> buttons;
    // The buttons' icons: Qt draws the focused button's icon in another mode, so they do not count.
    QRegion icons;
};
MessageBox messageBox(const MessageBoxLook &look);

} // namespace Layouts
