/*
 * Answers questions about the windows of one X display through Xlib: which top-level windows are
 * mapped, their captions, their client and frame rectangles in root coordinates, and which window
 * the window manager calls active. The constructor opens the connection and installs an error
 * handler that ignores X errors, so a query about a window that vanished meanwhile comes back as a
 * zero status or an empty value instead of ending the process. The private helpers read
 * properties, children and geometry. viewableWindows combines them while the server is grabbed,
 * pairing each frame with the managed client inside it, and the destructor closes the connection.
 */
#include "xdisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window may go between two questions about it; that is no reason to end the test.
int ignoreError(Display *, XErrorEvent *)
{
    // Returning normally lets the failed request's caller go on; the queries below then see a
    // failure status or no data and give 0, an empty list or an empty rectangle.
    return 0;
}

} // namespace

XDisplay::XDisplay(const QByteArray &name)
    : display(XOpenDisplay(name.constData()))
{
    // Xlib keeps one error handler for the whole process, and it is set even when the display
    // failed to open; isOpen is how callers learn whether any query can work.
    XSetErrorHandler(ignoreError);
    // root stays 0 when the connection failed.
    if (display)
        root = DefaultRootWindow(display);
}

XDisplay::~XDisplay()
{
    if (display)
        XCloseDisplay(display);
}

unsigned long XDisplay::atom(const char *name) const
{
    return XInternAtom(display, name, False);
}

// The whole value of a property of 8- or 32-bit items, as the server keeps it.
QByteArray XDisplay::property(unsigned long window, const char *name, unsigned long type) const
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char *data = nullptr;
    // Reads from offset 0 without deleting the property. The length is counted in 32-bit units, so
    // up to 1 << 16 of them are asked for, whatever the format.
    if (XGetWindowProperty(display, window, atom(name), 0, 1 << 16, False, type, &actualType, &format, &items,
                           &remaining, &data)
            != Success
        || !data)
        return {};
    // Xlib hands format-32 items back as C longs, so on a 64-bit host each item takes 8 bytes;
    // formats 8 and 16 take 1 and 2. Example: one window id of format 32 gives an 8-byte value
    // there.
    const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
    QByteArray value(reinterpret_cast<const char *>(data), int(items) * itemSize);
    XFree(data);
    return value;
}

unsigned long XDisplay::windowProperty(unsigned long window, const char *name) const
{
    const QByteArray value = property(window, name, AnyPropertyType);
    // Takes the first item as a window id. A property that is missing or shorter than a long gives
    // 0, which callers read as no window.
    return value.size() >= int(sizeof(long)) ? *reinterpret_cast<const unsigned long *>(value.constData()) : 0;
}

bool XDisplay::windowManagerRunning() const
{
    // A window manager that follows the EWMH sets this root property to its check window; 0 means
    // none has announced itself.
    return windowProperty(root, "_NET_SUPPORTING_WM_CHECK") != 0;
}

unsigned long XDisplay::activeWindow() const
{
    return windowProperty(root, "_NET_ACTIVE_WINDOW");
}

bool XDisplay::isViewable(unsigned long window) const
{
    XWindowAttributes attributes;
    // A failed attributes query, as for a window already destroyed, counts as not viewable.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

QRect XDisplay::rootRect(unsigned long window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = None;
    // Translating the window's origin into root coordinates adds up the offsets of every parent,
    // frame included; the size is the window's own, without its border.
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QList<unsigned long> XDisplay::children(unsigned long window) const
{
    Window rootReturn = None, parent = None;
    Window *list = nullptr;
    unsigned int count = 0;
    QList<unsigned long> result;
    // XQueryTree gives the children in stacking order, bottom first; the list is freed once
    // copied.
    if (XQueryTree(display, window, &rootReturn, &parent, &list, &count) && list) {
        for (unsigned int i = 0; i < count; ++i)
            result.append(list[i]);
        XFree(list);
    }
    return result;
}

// The window manager puts each window it manages into a frame of its own;
// the managed window is the one that carries WM_STATE.
unsigned long XDisplay::managedClient(unsigned long frame) const
{
    // A top-level that carries WM_STATE itself is the client. Otherwise only its direct children
    // are searched, so a client nested deeper in the frame yields 0.
    if (!property(frame, "WM_STATE", AnyPropertyType).isEmpty())
        return frame;
    for (unsigned long child : children(frame)) {
        if (!property(child, "WM_STATE", AnyPropertyType).isEmpty())
            return child;
    }
    return 0;
}

QList<XWindow> XDisplay::viewableWindows(qint64 pid) const
{
    // One consistent view while the windows are read.
    XGrabServer(display);
    QList<XWindow> windows;
    for (unsigned long top : children(root)) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, top, &attributes) || attributes.map_state != IsViewable)
            continue;
        XWindow window;
        // Override-redirect windows bypass the window manager and get no frame, so such a
        // top-level is itself the window; every other top-level is a frame whose client is looked
        // up.
        window.popup = attributes.override_redirect;
        window.id = window.popup ? top : managedClient(top);
        // Skips a frame without a client and a client left unmapped inside a mapped frame.
        if (window.id == 0 || !isViewable(window.id))
            continue;
        // Popups are kept only for the given process, by _NET_WM_PID; managed windows are kept
        // whoever owns them.
        if (window.popup && qint64(windowProperty(top, "_NET_WM_PID")) != pid)
            continue;
        // Asked for as UTF8_STRING, so a window that sets only the legacy WM_NAME gets an empty
        // caption.
        window.caption = QString::fromUtf8(property(window.id, "_NET_WM_NAME", atom("UTF8_STRING")));
        window.client = rootRect(window.id);
        window.frame = rootRect(top);
        windows.append(window);
    }
    // The grab must be released before any return, or the server would serve no other client; the
    // flush sends the ungrab at once.
    XUngrabServer(display);
    XFlush(display);
    return windows;
}

int XDisplay::viewableWindowsOfSize(const QSize &size) const
{
    XGrabServer(display);
    int found = 0;
    // Visits the whole tree from the root's children, last child first. Each mapped window of
    // exactly this size is counted; children of an unmapped window are never visited.
    QList<unsigned long> pending = children(root);
    while (!pending.isEmpty()) {
        const unsigned long window = pending.takeLast();
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        if (QSize(attributes.width, attributes.height) == size)
            ++found;
        pending.append(children(window));
    }
    XUngrabServer(display);
    XFlush(display);
    return found;
}
