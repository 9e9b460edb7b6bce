/*
 * Drives the main window's access-check window for tests and reports what it showed. Each
 * navigationCompleted signal records the window's geometry, caption and flags on the first
 * navigation, plus every count, path and title. It then runs the script for that navigation or, at
 * closeAt, closes the window, while a timer closes it after timeoutMs. The handlers live on a
 * local scope object, so they fire only while the opener runs.
 */
#include "accesscheckdriver.h"

#include "mainwindowcontrols.h"
#include "shell/accesscheckwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

Opening openAccessCheck(MainWindow &window, const QStringList &scripts, int closeAt, int timeoutMs,
                        const std::function<void()> &opener)
{
    Opening seen;
    AccessCheckWindow *checkWindow = window.accessCheckWindow();
    auto *view = FindControl<QWebEngineView>(checkWindow, "webBrowser");
    QObject scope; // whatever is still pending when the command returns is dropped with it
    auto closeWindow = [checkWindow](bool &flag) {
        if (checkWindow->isVisible()) {
            flag = true;
            checkWindow->close();
        }
    };
    QObject::connect(checkWindow, &AccessCheckWindow::navigationCompleted, &scope, [&, view](int navCount) {
        if (seen.counts.isEmpty()) {
            seen.modalWidget = QApplication::activeModalWidget();
            seen.frame = checkWindow->frameGeometry();
            seen.clientSize = checkWindow->size();
            seen.browser = view->geometry();
            seen.caption = checkWindow->windowTitle();
            seen.flags = checkWindow->windowFlags();
        }
        seen.counts.append(navCount);
        seen.paths.append(view->url().path());
        seen.titles.append(view->title());
        // Navigation counts start at 1, so navigation n runs scripts[n - 1]. Navigations beyond
        // the script list run nothing.
        if (navCount == closeAt)
            QTimer::singleShot(0, &scope, [&] { closeWindow(seen.closedByUser); });
        else if (navCount <= scripts.size())
            view->page()->runJavaScript(scripts[navCount - 1]);
    });
    QTimer::singleShot(timeoutMs, &scope, [&] { closeWindow(seen.timedOut); });
    if (opener)
        opener();
    else
        window.openAccessCheck();
    return seen;
}
