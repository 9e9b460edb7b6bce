#pragma once

#include <QCoreApplication>
#include <QEvent>

// The private message a window posts to itself when shown, so its start-up
// work runs only once the window is on screen.
inline constexpr QEvent::Type WM_DEFERRED_SHOW = QEvent::Type(QEvent::User + 100);

inline void PostDeferredShow(QObject *window)
{
    QCoreApplication::postEvent(window, new QEvent(WM_DEFERRED_SHOW));
}
