// What the engine makes of a run's hidden browser: page loads, script results
// and the page's own timers, for the browser as a run places it (a child of the
// shown main window, outside it with no size), behind a minimized window, and
// in a window never shown. Chromium would run the timers of the last two about
// once a second; the program's browser profile tells it not to.
// With a display (a desktop, or xvfb-run with a window manager) it measures
// there; without one, on the offscreen platform.
#include "directorysite.h"
#include "driving/directorypages.h"
#include "driving/requestgate.h"
#include "webengine/browserprofile.h"
#include "webengine/webenginebrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int samples = 20;
constexpr int chainedTimers = 100;
constexpr int timerWindowMs = 3000;

// Waits for the browser's next signal of the kind; false after 10 s.
template<typename Signal>
bool waitFor(Browser &browser, Signal signal, QString *json = nullptr)
{
    QEventLoop loop;
    bool arrived = false;
    auto connection = QObject::connect(&browser, signal, &loop, [&](auto... values) {
        if constexpr (sizeof...(values) == 1)
            if (json)
                *json = (values, ...);
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return arrived;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void pauseMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString scriptValue(Browser &browser, const QString &script)
{
    QString json;
    browser.runScript(script);
    waitFor(browser, &Browser::scriptResult, &json);
    return json;
}

void measure(const char *what, Browser &browser, const QUrl &page)
{
    QList<double> loads, scripts;
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer timer;
        timer.start();
        browser.navigate(page);
        if (!waitFor(browser, &Browser::navigationCompleted)) {
            std::printf("%-34s the page did not load\n", what);
            return;
        }
        loads << elapsedMs(timer);
        timer.start();
        scriptValue(browser, QStringLiteral("document.documentElement.outerHTML.length"));
        scripts << elapsedMs(timer);
    }

    // A chain of zero-delay timers, each set by the one before, as page scripts
    // chain them: Chromium runs about one a second in a page it thinks hidden.
    scriptValue(browser, QStringLiteral("window.lodorinTimers = 0; (function tick() {"
                                        " if (++window.lodorinTimers < %1) setTimeout(tick, 0); })(); 0")
                             .arg(chainedTimers));
    pauseMs(timerWindowMs);
    const QString timersRun = scriptValue(browser, QStringLiteral("window.lodorinTimers"));

    std::printf("%-34s load median %6.1f ms   script median %5.1f ms   chained timers run in %d s: %s of %d\n",
                what, median(loads), median(scripts), timerWindowMs / 1000, qPrintable(timersRun), chainedTimers);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // Chromium refuses to start as root otherwise
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::printf("platform: %s\n", qPrintable(QApplication::platformName()));

    DirectorySite site{SiteOptions{}};
    if (!site.listen()) {
        std::printf("the imitation site could not listen\n");
        return 1;
    }
    const QUrl page = SearchFormUrl(site.origin(), CsvMode::Lawyer);

    QTemporaryDir folder;
    {
        BrowserProfile profile(folder.path());
        RequestGate gate; // measures the browser, not the pause
        gate.setPauseMs(0);

        QWidget window;
        window.resize(400, 300);
        window.show();
        WebEngineBrowser asRunPlacesIt(profile.hiddenPages(site.origin()), site.origin(), gate, &window, QPoint(-10, -10));
        measure("inside a shown window (as a run)", asRunPlacesIt, page);

        // A long run goes on while the user has the window minimized.
        window.showMinimized();
        pauseMs(500);
        measure("inside a minimized window", asRunPlacesIt, page);

        QWidget neverShown;
        WebEngineBrowser inHiddenWindow(profile.hiddenPages(site.origin()), site.origin(), gate, &neverShown, QPoint(-10, -10));
        measure("inside a window never shown", inHiddenWindow, page);
    }
    return 0;
}
