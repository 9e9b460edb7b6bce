/*
 * Drives a full run of the real main window against the imitation site served in this process. The
 * constructor starts the site, copies the area database, writes the site's origin into db/bnx.ini,
 * points the config folder at the fixture's folder and gives it a new browser profile, then opens
 * the window. Tests call choose() to set conditions, start() to press the button with the save
 * dialog answered, and waitForEnd() for the outcome stored from AcquisitionRun::finished. Results
 * are read back as bytes, CSV rows or request counts and compared with rows computed from the
 * site's data.
 */
#include "runfixture.h"

#include "webengine/browserprofile.h"
#include "run/acquisitionrun.h"
#include "shell/checklistbox.h"
#include "shell/mainwindow.h"
#include "webengine/hiddenbrowsers.h"
#include "sitecsv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <algorithm>

// At five per page, the 400 lawyers fill 80 result pages when all are listed.
SiteOptions SmallSite(quint32 seed)
{
    SiteOptions options;
    options.seed = seed;
    options.lawyers = 400;
    options.corporations = 120;
    options.perPage = 5;
    return options;
}

RunFixture::RunFixture(const SiteOptions &options)
    : site(options)
{
    outputPath = folder.filePath("out.csv");
    QVERIFY(site.listen());
    QDir(folder.path()).mkdir("db");
    QVERIFY(QFile::copy(LODORIN_AREA_DB, folder.filePath("db/bnx_data.db")));
    // The user's conditions, in a folder of this run's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config")));
    QFile ini(folder.filePath("db/bnx.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Written after listen() has succeeded, with CRLF line ends under a [Site] section.
    ini.write("[Site]\r\nOrigin=" + site.origin().toString().toUtf8() + "\r\n");
    ini.close();
    // The engine still writes to a profile folder after the profile is gone, so
    // the folders live in one place removed only when the program ends.
    static QTemporaryDir profiles;
    // The counter gives each fixture a new numbered subfolder, so successive fixtures in one
    // program never share a profile folder.
    static int count = 0;
    profile = std::make_unique<BrowserProfile>(profiles.filePath(QString::number(++count)));
    openWindow();
}

void RunFixture::openWindow()
{
    window = std::make_unique<MainWindow>(folder.path(), dialogs, profile.get(), HiddenBrowsers(*profile));
    ui = std::make_unique<MainWindowControls>(window.get());
    // The spy exists before show(), so a conditionsApplied emitted while showing is caught; the
    // wait's result is ignored, and the fixture goes on either way.
    QSignalSpy applied(window.get(), &MainWindow::conditionsApplied);
    window->show();
    applied.wait(10000);
    // Each finished run stores its outcome for waitForEnd(); a reopened window gets its own
    // connection here.
    QObject::connect(&window->acquisitionRun(), &AcquisitionRun::finished,
                     [this](const RunReport &report) { outcome = report.outcome; });
}

void RunFixture::reopenWindow()
{
    // The controls go first, since they hold pointers into the window being destroyed.
    ui.reset();
    window.reset();
    openWindow();
}

RunFixture::~RunFixture()
{
    // Controls, then window, then profile: the window was built on the profile and its hidden
    // browsers.
    ui.reset();
    window.reset();
    profile.reset();
}

void RunFixture::choose(int category, const QList<int> &classes, int areaScope, const QStringList &areas, int sort)
{
    // activated is emitted by hand, since setCurrentIndex alone does not emit it; category and
    // scope are set before any item is checked.
    ui->cmbCtgr->setCurrentIndex(category);
    emit ui->cmbCtgr->activated(category);
    ui->cmbArea->setCurrentIndex(areaScope);
    emit ui->cmbArea->activated(areaScope);
    for (int index : classes)
        ui->clstCtgr->setChecked(index, true);
    for (const QString &area : areas) {
        const auto found = ui->clstArea->findItems(area, Qt::MatchExactly);
        // An area without an exact match fails the test, naming the area; otherwise the first
        // match's row is checked.
        QVERIFY2(!found.isEmpty(), qPrintable(area));
        ui->clstArea->setChecked(ui->clstArea->row(found.first()), true);
    }
    // sort counts from 0, so 0 picks rdSort1.
    ui->rdSort[sort]->setChecked(true);
}

void RunFixture::start(int pauseMs, int stepTimeoutMs)
{
    // Clearing the old outcome lets waitForEnd() tell this run's end from an earlier one.
    outcome.reset();
    window->acquisitionRun().setPauseMs(pauseMs);
    window->acquisitionRun().setStepTimeoutMs(stepTimeoutMs);
    // Queued before the click, so the save dialog it opens finds its answer.
    dialogs.fileNames.enqueue(csvPath());
    ui->btnAction->click();
}

std::optional<RunOutcome> RunFixture::waitForEnd(int timeoutMs)
{
    // A real event loop: the browser engine does its work inside it.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Queued, so the loop quits only after the earlier direct connection has stored the outcome; a
    // run that already ended skips the loop.
    QMetaObject::Connection done = QObject::connect(&window->acquisitionRun(), &AcquisitionRun::finished, &loop,
                                                    &QEventLoop::quit, Qt::QueuedConnection);
    if (!outcome)
        loop.exec();
    QObject::disconnect(done);
    // Empty when the timer fired before the run finished.
    return outcome;
}

QByteArray RunFixture::fileBytes() const
{
    QFile file(csvPath());
    // A missing or unreadable file gives empty bytes rather than failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QStringList> RunFixture::writtenRows() const
{
    return ReadCsvRows(fileBytes());
}

int RunFixture::requestCount(const QString &pathPrefix) const
{
    const QList<DirectorySite::Request> requests = site.requests();
    // Counts over a copy of the site's request list; for example, "/detail" counts every detail
    // page asked for.
    return int(std::count_if(requests.begin(), requests.end(),
                             [&pathPrefix](const DirectorySite::Request &request) { return request.path.startsWith(pathPrefix); }));
}

QList<QStringList> RunFixture::expectedRows(int category, const QList<int> &classes, const QStringList &areas,
                                            int sort) const
{
    return ExpectedCsvRows(site, category, classes, areas, sort);
}
