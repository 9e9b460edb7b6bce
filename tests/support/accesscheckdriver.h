#pragma once

#include <QList>

#include <functional>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <Qt>

class QWidget;
class MainWindow;

// What the access-check window showed while it was open.
struct Opening
{
    QList<int> counts; // navCount after each completed navigation
    QStringList paths; // the address shown then
    QStringList titles;
    bool closedByUser = false;
    bool timedOut = false;
    // Taken at the first completed navigation, inside the modal display.
    QWidget *modalWidget = nullptr;
    QRect frame;
    QSize clientSize;
    QRect browser;
    QString caption;
    Qt::WindowFlags flags;
};

// Carries out the main window's access-check command and plays the user in the
// window: after the n-th completed navigation it runs scripts[n-1] in the page,
// and once closeAt navigations have completed it closes the window as the close
// box does. closeAt 0: the test never closes it. opener, when given, is what
// opens the window instead of the command (the message at a run's end, say).
Opening openAccessCheck(MainWindow &window, const QStringList &scripts, int closeAt, int timeoutMs = 60000,
                        const std::function<void()> &opener = {});

// The script that passes the imitation site's access check.
inline const QString passChallengeScript = QStringLiteral("document.getElementById('challengePass').click()");
