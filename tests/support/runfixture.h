#pragma once

#include "directorysite.h"
#include "driving/runvocabulary.h"
#include "mainwindowcontrols.h"
#include "scripteddialogs.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class BrowserProfile;
class MainWindow;

// A directory of a few hundred entries, five to a result page, so that runs
// cross several result pages in seconds.
SiteOptions SmallSite(quint32 seed);

// The real main window with real hidden browsers, run against the imitation
// site in the same process, in folders of its own.
class RunFixture
{
public:
    explicit RunFixture(const SiteOptions &options);
    ~RunFixture();

    DirectorySite site;
    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    std::unique_ptr<BrowserProfile> profile;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowControls> ui;

    // The user's conditions file, where the window saves them.
    QString userIni() const { return folder.filePath("config/lodorin/bnx.ini"); }

    // The program started again on the same folders, as after an interruption.
    void reopenWindow();

    // Where the save dialog is answered to put the file.
    QString csvPath() const { return outputPath; }
    void setCsvPath(const QString &path) { outputPath = path; }
    // Chooses the category, the area scope and the checked items as a user would.
    void choose(int category, const QList<int> &classes, int areaScope, const QStringList &areas, int sort = 0);
    // Presses the start button, answering the save dialog with csvPath().
    void start(int pauseMs = 30, int stepTimeoutMs = 60000);
    // Waits for the run's end and gives its outcome; none when it did not end in time.
    std::optional<RunOutcome> waitForEnd(int timeoutMs = 120000);

    // The file's lines, decoded from code page 932, without the header.
    QList<QStringList> writtenRows() const;
    QByteArray fileBytes() const;

    // How often the site was asked for a path that starts with prefix.
    int requestCount(const QString &pathPrefix) const;

    // What the file must hold, computed from the site's own data.
    QList<QStringList> expectedRows(int category, const QList<int> &classes, const QStringList &areas,
                                    int sort = 0) const;

private:
    void openWindow();

    QString outputPath;
    std::optional<RunOutcome> outcome;
};
