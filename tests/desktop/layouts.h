#pragma once

#include <QImage>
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

// The main window's context menu and where its one entry lies.
struct Menu
{
    QSize size;
    QPoint entry;
};
Menu contextMenu();

// The end-of-run message as the program shows it, with the given button texts.
struct MessageBox
{
    QImage image;
    QRect noButton;
    // The buttons' icons: Qt draws the focused button's icon in another mode, so they do not count.
    QRegion icons;
};
MessageBox endMessage(const QString &text, const QString &yes, const QString &no);

} // namespace Layouts
