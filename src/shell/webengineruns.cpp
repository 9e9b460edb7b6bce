/*
 * Builds the run factory: each run gets two WebEngine browsers that share the hidden pages'
 * profile, now confined to the run's origin, and are parented to the host widget.
 */
#include "webengineruns.h"

#include "run/acquisitionrun.h"
#include "webengine/browserprofile.h"
#include "webengine/webenginebrowser.h"

RunFactory WebEngineRuns(const BrowserProfile &profile)
{
    // The profile is captured by reference, so it must outlive the factory and every run it makes.
    return [&profile](RunWindow &window, UserDialogs &dialogs, QWidget *browserHost, const QUrl &origin) {
        auto makeBrowsers = [&profile, browserHost, origin](RequestGate &gate) -> std::pair<Browser *, Browser *> {
            QWebEngineProfile *pages = profile.hiddenPages(origin);
            return {new WebEngineBrowser(pages, origin, gate, browserHost, QPoint(-10, -10)),
                    new WebEngineBrowser(pages, origin, gate, browserHost, QPoint(-15, -15))};
        };
        return std::make_unique<AcquisitionRun>(makeBrowsers, window, dialogs, origin);
    };
}
