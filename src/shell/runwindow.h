#pragma once

#include <QString>

// What the window shows of a run; the main window implements it.
class RunWindow
{
public:
    virtual ~RunWindow() = default;
    // Condition controls and start disabled, cancel enabled and focused, busy
    // cursor, the status text, all repainted at once.
    virtual void showRunning(const QString &status) = 0;
    virtual void restoreCursor() = 0;
    // Back to idle: controls enabled, status empty, progress 0.
    virtual void showIdle() = 0;
    virtual void showStatus(const QString &text) = 0;
    // The progress bar and the taskbar button.
    virtual void showProgress(int value, int maximum) = 0;
    // The estimate of the time left, on the progress bar; empty: none.
    virtual void showTimeLeft(const QString &text) = 0;
    virtual void beep() = 0;
    // Draws the user's attention to the window until it is activated.
    virtual void flash() = 0;
    // A notice on the desktop, seen even when the window is not.
    virtual void notify(const QString &summary, const QString &body) = 0;
    virtual void openFile(const QString &path) = 0;
    // The access-check window, once the window is idle.
    virtual void openAccessCheck() = 0;
};
