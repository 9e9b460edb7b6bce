#include "cli/collectcommand.h"
#include "shell/frmmain.h"
#include "shell/lodorinapplication.h"
#include "shell/messageboxdialogs.h"
#include "shell/singleinstance.h"
#include "shell/unixsignals.h"
#include "shell/webengineruns.h"
#include "webengine/browserprofile.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// "lodorin collect ...": the run without a window, on the offscreen platform
// unless another is asked for.
int Collect(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The terminal shows the run; Qt's and the browser engine's notes about themselves stay out of it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LodorinApplication app(argc, argv, LodorinApplication::ErrorReport::Terminal);
    return RunCollectCommand(QCoreApplication::arguments().mid(2), QCoreApplication::applicationDirPath());
}

int Window(int argc, char **argv)
{
    const SingleInstance instance;
    if (!instance.acquired())
        return 1;

    // Qt WebEngine asks for this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LodorinApplication app(argc, argv);
    try {
        // Made first and deleted last: every browser view of the program uses it.
        BrowserProfile profile(BrowserProfile::defaultStoragePath());
        MessageBoxDialogs dialogs;
        TFrmMain frmMain(QCoreApplication::applicationDirPath(), dialogs, &profile, WebEngineRuns(profile));
        dialogs.setOwner(&frmMain);
        UnixSignals signals_;
        QObject::connect(&signals_, &UnixSignals::terminationRequested, &frmMain, &TFrmMain::closeConfirmed);
        frmMain.show();
        app.exec();
    } catch (const std::exception &e) {
        LodorinApplication::reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        LodorinApplication::reportError(QString());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "collect") == 0)
        return Collect(argc, argv);
    return Window(argc, argv);
}
