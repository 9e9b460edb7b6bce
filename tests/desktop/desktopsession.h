#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

// A private X display (Xvfb) with a window manager (openbox) on it. Both end
// with this object, and with the test process if it dies first.
class DesktopSession
{
public:
    DesktopSession();
    ~DesktopSession();

    // Starts both and waits until the window manager runs; false with a message on stderr.
    bool start();
    QByteArray display() const { return displayName; }
    // A home folder of the session, for openbox and for the program.
    QString home() const { return homeFolder.path(); }

    // A child process that is killed when the test process ends, however it ends.
    static void killWithParent(QProcess &process);
    // Stops a process: terminate, then kill if it lingers.
    static void stop(QProcess &process);

private:
    bool windowManagerRunning() const;

    QTemporaryDir homeFolder;
    QProcess xvfb;
    QProcess openbox;
    QByteArray displayName;
};
