#include "cli/collectcommand.h"
#include "cli/comparecommand.h"
#include "shell/lodorinapplication.h"
#include "shell/program.h"

#include <cstdio>
#include <cstring>

namespace {

// The terminal shows the command's own lines; Qt's and the browser engine's
// notes about themselves stay out of it.
void KeepQtNotesOffTheTerminal()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
    });
}

// "lodorin collect ...": the run without a window, on the offscreen platform
// unless another is asked for.
int Collect(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepQtNotesOffTheTerminal();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LodorinApplication app(argc, argv, LodorinApplication::ErrorReport::Terminal);
    return RunCollectCommand(QCoreApplication::arguments().mid(2), QCoreApplication::applicationDirPath());
}

// "lodorin compare ...": two files into a change list; no window, no lock,
// but Qt's own texts in Japanese as for collect.
int Compare(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepQtNotesOffTheTerminal();
    LodorinApplication app(argc, argv, LodorinApplication::ErrorReport::Terminal);
    return RunCompareCommand(QCoreApplication::arguments().mid(2), QCoreApplication::applicationDirPath());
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
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0)
        return Compare(argc, argv);
    return RunProgram(argc, argv);
}
