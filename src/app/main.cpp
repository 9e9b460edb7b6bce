#include "cli/collectcommand.h"
#include "shell/lodorinapplication.h"
#include "shell/program.h"
#include "webengine/browserprofile.h"
#include "webengine/hiddenbrowsers.h"
#include "webengine/pageconsole.h"

#include <QWidget>

#include <memory>

#include <cstdio>
#include <cstring>

namespace {

// "lodorin collect ...": the run without a window, on the offscreen platform
// unless another is asked for.
int Collect(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The terminal shows the run; Qt's and the browser engine's notes about themselves stay out of it.
    // A page's console messages come only when asked for, already escaped (webengine/pageconsole.h).
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        const bool pageConsole = context.category && std::strcmp(context.category, lcPage().categoryName()) == 0;
        if (type == QtCriticalMsg || type == QtFatalMsg || pageConsole)
            std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LodorinApplication app(argc, argv, LodorinApplication::ErrorReport::Terminal);
    // Made only when the run first needs its browsers: a command refused by its
    // checks starts no browser engine. The profile outlives the host, the host its views.
    std::unique_ptr<BrowserProfile> profile;
    std::unique_ptr<QWidget> host;
    const CollectBrowsers browsers = [&profile, &host](const QUrl &origin) -> BrowserMaker {
        return [&profile, &host, origin](RequestGate &gate) {
            profile = std::make_unique<BrowserProfile>(BrowserProfile::defaultStoragePath());
            host = std::make_unique<QWidget>();
            host->setAttribute(Qt::WA_DontShowOnScreen);
            host->show();
            return HiddenBrowsers(*profile)(host.get(), origin)(gate);
        };
    };
    return RunCollectCommand(QCoreApplication::arguments().mid(2), QCoreApplication::applicationDirPath(), browsers);
}

} // namespace

int main(int argc, char **argv)
{
    // Before the lock and any window: asking the version disturbs nothing that runs.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("lodorin " LODORIN_VERSION);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "collect") == 0)
        return Collect(argc, argv);
    return RunProgram(argc, argv);
}
