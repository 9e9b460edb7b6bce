#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

struct _XDisplay;

// A top-level window the user can see.
struct XWindow
{
    unsigned long id = 0;
    QString caption;     // _NET_WM_NAME
    QRect client;        // in root coordinates
    QRect frame;         // with the window manager's title bar and border
    bool popup = false;  // override-redirect: a menu or a completion list
};

// What the X server knows of the windows on a display, asked through Xlib.
class XDisplay
{
public:
    explicit XDisplay(const QByteArray &name);
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool isOpen() const { return display != nullptr; }
    bool windowManagerRunning() const;

    // The windows the window manager manages that are viewable, and the viewable
    // popups of the process pid. Unmapped helper windows do not count.
    QList<XWindow> viewableWindows(qint64 pid) const;
    // Viewable windows of this size at any depth, whoever made them.
    int viewableWindowsOfSize(const QSize &size) const;
    // The window the window manager calls active (_NET_ACTIVE_WINDOW).
    unsigned long activeWindow() const;

private:
    unsigned long atom(const char *name) const;
    QByteArray property(unsigned long window, const char *name, unsigned long type) const;
    unsigned long windowProperty(unsigned long window, const char *name) const;
    bool isViewable(unsigned long window) const;
    QRect rootRect(unsigned long window) const;
    QList<unsigned long> children(unsigned long window) const;
    unsigned long managedClient(unsigned long frame) const;

    _XDisplay *display = nullptr;
    unsigned long root = 0;
};
