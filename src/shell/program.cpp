#include "program.h"

#include "mainwindow.h"
#include "lodorinapplication.h"
#include "messageboxdialogs.h"
#include "messages/runtexts.h"
#include "platform/instancechannel.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"
#include "webengine/browserprofile.h"
#include "webengine/hiddenbrowsers.h"

#include <cstdio>
#include <exception>

int RunProgram(int &argc, char **argv, const std::function<void(MainWindow &)> &shown)
{
    const SingleInstance instance;
    if (instance.heldByAnother()) {
        // A window comes forward; of anything else the user is told.
        const HolderAnswer holder = InstanceChannel::ask(instance, true);
        if (holder.kind == HolderKind::Window)
            return 1;
        LodorinApplication app(argc, argv);
        const QString text = RunTexts::alreadyRunning(holder, true);
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        MessageBoxDialogs().tell(text, "実行中");
        return 1;
    }

    // Qt WebEngine asks for this before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LodorinApplication app(argc, argv);
    // Second starts are answered from here on; the window comes forward once it is there.
    InstanceChannel channel(instance, HolderKind::Window);
    MessageBoxDialogs dialogs;
    UnixSignals signals_;
    QObject::connect(&signals_, &UnixSignals::terminationRequested, [&dialogs] { dialogs.dismissAll(); });

    if (!instance.acquired()) {
        const QString text = instance.failureText();
        // Also for a start from a terminal or a desktop's log.
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        dialogs.tell(text, "起動エラー");
        return 1;
    }

    try {
        // Made first and deleted last: every browser view of the program uses it.
        BrowserProfile profile(BrowserProfile::defaultStoragePath());
        MainWindow window(QCoreApplication::applicationDirPath(), dialogs, &profile, HiddenBrowsers(profile));
        dialogs.setOwner(&window);
        QObject::connect(&channel, &InstanceChannel::forwardAsked, &window, &MainWindow::comeForward);
        // After the dialogs are dismissed: the window closes as confirmed.
        QObject::connect(&signals_, &UnixSignals::terminationRequested, &window, &MainWindow::closeConfirmed);
        window.show();
        if (shown)
            shown(window);
        app.exec();
    } catch (const std::exception &e) {
        LodorinApplication::reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        LodorinApplication::reportError(QString());
    }
    return 0;
}
