#pragma once

#include "xdisplay.h"

#include <QImage>
#include <QList>
#include <QRegion>
#include <QStringList>

// What the test reads off the display: windows by caption, and pixels.
using Windows = QList<XWindow>;

// The captions of the windows apart from popups, sorted.
QStringList captions(const Windows &windows);
QStringList sorted(QStringList list);
// The first window with this caption that is no popup; id 0 when there is none.
XWindow named(const Windows &windows, const QString &caption);
int popups(const Windows &windows);

// What the display shows in rect, as the user sees it.
QImage screenshot(const QRect &rect);
bool isPlain(const QImage &image);
// Pixels that differ outside the region left out; more than all when the sizes differ.
int differingPixels(const QImage &a, const QImage &b, const QRegion &leftOut = {});
// The pictures in a row on a plain ground.
QImage inRow(const QList<QImage> &pictures);
