/*
 * Starts Xvfb on a display it picks itself and reads that number from Xvfb's output, then starts
 * openbox on that display with the session's home folder and polls until an X connection reports a
 * window manager. A single 30-second deadline covers both waits. Each child gets a parent-death
 * SIGKILL, and the destructor stops openbox before Xvfb.
 */
#include "desktopsession.h"

#include "xdisplay.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession()
{
    // openbox is a client of Xvfb's display, so it goes first, while the display still exists.
    stop(openbox);
    stop(xvfb);
}

void DesktopSession::killWithParent(QProcess &process)
{
    // The modifier runs in the forked child before exec, so the kernel kills the child when the
    // test process dies.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void DesktopSession::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // SIGTERM first; after 10 seconds SIGKILL, then up to 5 more seconds of waiting.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool DesktopSession::start()
{
    // Xvfb picks a free display itself and writes its number to the given descriptor.
    killWithParent(xvfb);
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A common laptop's screen: the program at scale 2 must fit its 768 pixels' height.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
    const QDeadlineTimer deadline(30000);
    // waitForReadyRead returns false on timeout or on Xvfb's exit, which ends the loop.
    while (!xvfb.canReadLine() && !deadline.hasExpired() && xvfb.waitForReadyRead(int(deadline.remainingTime())))
        ;
    if (!xvfb.canReadLine()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return false;
    }
    // A line such as "5\n" becomes ":5".
    displayName = ":" + xvfb.readLine().trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromLatin1(displayName));
    env.insert("HOME", homeFolder.path());
    killWithParent(openbox);
    openbox.setProcessEnvironment(env);
    openbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openbox.start("openbox", {"--sm-disable"});
    // This uses what remains of the same deadline, and it stops early if openbox has already
    // exited.
    while (!windowManagerRunning() && !deadline.hasExpired() && openbox.state() != QProcess::NotRunning)
        QThread::msleep(100);
    if (!windowManagerRunning()) {
        if (openbox.state() == QProcess::NotRunning)
            std::fprintf(stderr, "openbox ended on %s with exit code %d\n", displayName.constData(), openbox.exitCode());
        else
            std::fprintf(stderr, "openbox did not start on %s within 30 seconds\n", displayName.constData());
        return false;
    }
    return true;
}

bool DesktopSession::windowManagerRunning() const
{
    XDisplay x(displayName);
    return x.isOpen() && x.windowManagerRunning();
}
