#include "webengine/browserprofile.h"
#include "frmmain.h"
#include "lodorinapplication.h"
#include "messageboxdialogs.h"
#include "singleinstance.h"
#include "unixsignals.h"
#include "webengineruns.h"

#include <exception>

int main(int argc, char **argv)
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
