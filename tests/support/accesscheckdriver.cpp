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
    AccessCheckWindow *login = window.accessCheckWindow();
    auto *webBrowser = FindControl<QWebEngineView>(login, "webBrowser");
    QObject scope; // whatever is still pending when the command returns is dropped with it
    auto closeWindow = [login](bool &flag) {
        if (login->isVisible()) {
            flag = true;
            login->close();
        }
    };
    QObject::connect(login, &AccessCheckWindow::navigationCompleted, &scope, [&, webBrowser](int navCount) {
        if (seen.counts.isEmpty()) {
            seen.modalWidget = QApplication::activeModalWidget();
            seen.frame = login->frameGeometry();
            seen.clientSize = login->size();
            seen.browser = webBrowser->geometry();
            seen.caption = login->windowTitle();
            seen.flags = login->windowFlags();
        }
        seen.counts.append(navCount);
        seen.paths.append(webBrowser->url().path());
        seen.titles.append(webBrowser->title());
        if (navCount == closeAt)
            QTimer::singleShot(0, &scope, [&] { closeWindow(seen.closedByUser); });
        else if (navCount <= scripts.size())
            webBrowser->page()->runJavaScript(scripts[navCount - 1]);
    });
    QTimer::singleShot(timeoutMs, &scope, [&] { closeWindow(seen.timedOut); });
    if (opener)
        opener();
    else
        window.openAccessCheck();
    return seen;
}
