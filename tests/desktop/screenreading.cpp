/*
 * Helpers that read windows and pixels off the display. The caption helpers skip popups.
 * screenshot grabs from the root window and converts to RGB32, the same format the layout twins
 * use, so images compare pixel by pixel. differingPixels counts the pixels that differ, and inRow
 * lays pictures side by side.
 */
#include "screenreading.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

QStringList captions(const Windows &windows)
{
    QStringList list;
    for (const XWindow &window : windows) {
        // Popups have no caption of their own to match, so they are left out.
        if (!window.popup)
            list.append(window.caption);
    }
    return sorted(list);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

XWindow named(const Windows &windows, const QString &caption)
{
    for (const XWindow &window : windows) {
        if (!window.popup && window.caption == caption)
            return window;
    }
    // A default XWindow, whose id the header gives as 0.
    return {};
}

int popups(const Windows &windows)
{
    return int(std::count_if(windows.begin(), windows.end(), [](const XWindow &w) { return w.popup; }));
}

QImage screenshot(const QRect &rect)
{
    // Window 0 grabs from the whole screen at the rectangle's position.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool isPlain(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

int differingPixels(const QImage &a, const QImage &b, const QRegion &leftOut)
{
    // The area plus one is never 0 and exceeds any count for images of equal size.
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) && !leftOut.contains(QPoint(x, y));
    return count;
}

QImage inRow(const QList<QImage> &pictures)
{
    const int margin = 16;
    int width = margin, height = 0;
    for (const QImage &picture : pictures) {
        // Two 100-pixel-wide pictures give 16 + 116 + 116 = 248; the height is the tallest plus
        // 32.
        width += picture.width() + margin;
        height = std::max(height, picture.height());
    }
    QImage canvas(width, height + 2 * margin, QImage::Format_RGB32);
    canvas.fill(QColor(0xd8, 0xdc, 0xe2));
    QPainter painter(&canvas);
    int left = margin;
    for (const QImage &picture : pictures) {
        painter.drawImage(left, margin, picture);
        left += picture.width() + margin;
    }
    return canvas;
}
