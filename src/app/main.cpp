#include "cli/collectcommand.h"
#include "cli/collectoptions.h"
#include "cli/commandoutput.h"
#include "cli/comparecommand.h"
#include "platform/desktopsession.h"
#include "platform/terminal.h"
#include "shell/lodorinapplication.h"
#include "shell/program.h"
#include "webengine/browserprofile.h"
#include "webengine/hiddenbrowsers.h"
#include "webengine/pageconsole.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Columns as a terminal shows them: each Japanese character takes two.
const char usage[] = "使い方:\n"
                     "  lodorin                       ウィンドウで取得する（デスクトップのセッションが必要）\n"
                     "  lodorin collect [オプション]  ウィンドウなしで取得する（下記）\n"
                     "  lodorin compare 前回.csv 今回.csv --output 変更.csv\n"
                     "                                二つの取得結果を比べて変更一覧を作る\n"
                     "  lodorin --version             バージョンを表示する\n"
                     "  lodorin -h, --help            この説明を表示する\n"
                     "\n";

bool IsHelp(const char *argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// Both forms and the options of collect; a core application only, so that no
// display is needed.
int Help(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrintHelp(QString::fromUtf8(usage) + CollectHelp());
    return 0;
}

// The window needs a display server unless a Qt platform is named; without one
// Qt would abort with its own English message about plugins.
bool WindowCanOpen(int argc, char **argv)
{
    if (DisplayNamed() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

// The terminal shows the command's own lines; Qt's and the browser engine's
// notes about themselves stay out of it. A page's console messages come only
// when asked for, already escaped (webengine/pageconsole.h).
void KeepQtNotesOffTheTerminal()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        const bool pageConsole = context.category && std::strcmp(context.category, lcPage().categoryName()) == 0;
        if (type == QtCriticalMsg || type == QtFatalMsg || pageConsole)
            std::fputs(ToTerminal(message + u'\n').constData(), stderr);
    });
}

// The command's own arguments, as the terminal's encoding gave them.
QStringList CommandArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << FromTerminal(argv[i]);
    return arguments;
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
    return RunCollectCommand(CommandArguments(argc, argv), QCoreApplication::applicationDirPath(), browsers);
}

// "lodorin compare ...": two files into a change list; no window, no lock,
// but Qt's own texts in Japanese as for collect.
int Compare(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepQtNotesOffTheTerminal();
    LodorinApplication app(argc, argv, LodorinApplication::ErrorReport::Terminal);
    return RunCompareCommand(CommandArguments(argc, argv), QCoreApplication::applicationDirPath());
}

} // namespace

int main(int argc, char **argv)
{
    TakeTerminalEncoding();
    // Before the lock and any window: asking the version or the usage disturbs nothing that runs.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("lodorin " LODORIN_VERSION);
        return 0;
    }
    if (argc >= 2 && IsHelp(argv[1]))
        return Help(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "collect") == 0)
        return Collect(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0)
        return Compare(argc, argv);
    if (!WindowCanOpen(argc, argv)) {
        std::fputs("ウィンドウを開くにはデスクトップのセッションが必要です。ウィンドウなしで取得するには"
                   " lodorin collect を使ってください（lodorin --help で使い方を表示します）。\n",
                   stderr);
        return 1; // cannot start, as for collect
    }
    // Started from a terminal, the window leaves it as quiet as collect does.
    KeepQtNotesOffTheTerminal();
    return RunProgram(argc, argv);
}
