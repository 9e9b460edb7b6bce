// Whole runs of the program over the imitation site, started as a user starts
// them: what each detail page costs beyond the politeness pause, and the
// memory and CPU time of the program's process tree over a long run, through
// the window on an X display and through lodorin collect (see treerun.h).
//   bench_run [PART [DETAIL_PAGES [PAUSE_MS]]]
// PART "overhead", "requests", "collect", "memory" (both long runs),
// "memory-window" or "memory-collect" runs one part only; the long runs read
// at least DETAIL_PAGES detail pages (10,000) at PAUSE_MS between requests (20).
#include "runfixture.h"
#include "treerun.h"

#include "areas/areadatabase.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QDir>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int politePauseMs = 1000;
constexpr int shortPauseMs = 20;
constexpr int runTimeoutMs = 3600 * 1000;

SiteOptions siteOptions()
{
    SiteOptions options;
    options.seed = 1;
    options.lawyers = 4000;
    options.perPage = 20;
    return options;
}

qsizetype lawyerHits(const SiteData &data, const QString &prefecture)
{
    return data.search(0, 0, prefecture, QString(), QString()).size();
}

// The prefecture with the fewest lawyers of the first class among those with
// `least` to `most`; empty when none has.
QString prefectureWithHits(const SiteData &data, qsizetype least, qsizetype most)
{
    QString chosen;
    qsizetype chosenHits = 0;
    AreaDatabase areas(QStringLiteral(LODORIN_AREA_DB));
    for (const QString &prefecture : areas.areaNames(0).value_or(QStringList())) {
        const qsizetype hits = lawyerHits(data, prefecture);
        if (hits >= least && hits <= most && (chosen.isEmpty() || hits < chosenHits)) {
            chosen = prefecture;
            chosenHits = hits;
        }
    }
    return chosen;
}

bool isDetailPage(const QString &pathAndQuery)
{
    return pathAndQuery.startsWith(QLatin1String("/general_search/detail/"));
}

bool isResultPage(const QString &pathAndQuery)
{
    return pathAndQuery.startsWith(QLatin1String("/general_search/result"));
}

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = qsizetype(std::ceil(share * double(values.size())));
    return values[std::clamp<qsizetype>(rank - 1, 0, values.size() - 1)];
}

void printFigures(const char *what, const QList<double> &values)
{
    std::printf("  %-58s n %3lld  median %7.1f  p90 %7.1f  min %7.1f  max %7.1f ms\n", what,
                qlonglong(values.size()), percentile(values, 0.5), percentile(values, 0.9), percentile(values, 0),
                percentile(values, 1));
}

// Milliseconds on one clock for every moment of a run.
class RunClock
{
public:
    RunClock() { timer.start(); }
    double now() const { return double(timer.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer timer;
};

// Moments inside the program, seen through its events: the status line is
// repainted at once when a detail page's text reaches the run, before the page
// is read and the next request waits at the gate.
class RunMoments : public QObject
{
public:
    RunMoments(const QWidget *statusLine, const RunClock &clock)
        : statusLine(statusLine)
        , clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~RunMoments() override { qApp->removeEventFilter(this); }

    QList<double> textArrived;

    // The first moment after `from` and before `until`, or NAN.
    static double firstBetween(const QList<double> &moments, double from, double until)
    {
        const auto it = std::upper_bound(moments.begin(), moments.end(), from);
        return it != moments.end() && *it < until ? *it : NAN;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == statusLine)
            textArrived.append(clock.now());
        return false;
    }

private:
    const QWidget *statusLine;
    const RunClock &clock;
};

void measureOverhead()
{
    RunFixture run(siteOptions());
    const QString area = prefectureWithHits(run.site.data(), 30, 40);
    if (area.isEmpty()) {
        std::printf("overhead: no prefecture with 30 to 40 lawyers of the first class\n");
        return;
    }
    std::printf("overhead: lawyer mode, %s, first class, %lld hits, %d per result page, pause %d ms\n",
                qPrintable(area), qlonglong(lawyerHits(run.site.data(), area)), siteOptions().perPage,
                politePauseMs);

    struct DetailRequest
    {
        double at;
        bool afterResultPage; // a result page was loaded since the previous detail page
    };
    RunClock clock;
    QList<DetailRequest> requests;
    bool resultPageSeen = false;
    QObject::connect(&run.site, &DirectorySite::requestReceived, [&](const QString &pathAndQuery) {
        if (isResultPage(pathAndQuery)) {
            resultPageSeen = true;
        } else if (isDetailPage(pathAndQuery)) {
            requests.append({clock.now(), resultPageSeen});
            resultPageSeen = false;
        }
    });
    RunMoments moments(run.ui->lblStatus, clock);

    run.choose(0, {0}, 0, {area});
    run.dialogs.answers.enqueue(false); // do not open the file
    const double started = clock.now();
    run.start(politePauseMs);
    const int outcome = int(run.waitForEnd(runTimeoutMs).value_or(RunOutcome(-1)));
    const double runMs = clock.now() - started;

    QList<double> overhead, withinPage, acrossPages, loadAndScript;
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const DetailRequest &previous = requests[i - 1];
        const DetailRequest &next = requests[i];
        const double beyondPause = next.at - previous.at - politePauseMs;
        overhead.append(beyondPause);
        (next.afterResultPage ? acrossPages : withinPage).append(beyondPause);
        if (next.afterResultPage)
            continue;
        const double text = RunMoments::firstBetween(moments.textArrived, previous.at, next.at);
        if (!std::isnan(text))
            loadAndScript.append(text - previous.at);
    }
    std::printf("  detail pages requested %lld, outcome %d, whole run %.1f s\n", qlonglong(requests.size()),
                outcome, runMs / 1000);
    printFigures("time between detail requests beyond the pause, all", overhead);
    printFigures("  within a result page", withinPage);
    printFigures("  across a result page (its load included)", acrossPages);
    // Within the pause since the request, so no longer added to it.
    printFigures("  within a result page: request -> page text in the program", loadAndScript);
}

// A run over pages like the real directory's (a stylesheet with a web font and
// a background, a script, an image, an icon and a prefetch on every page, none
// cacheable): what reaches the directory for each detail page, by kind.
void measureRequests()
{
    SiteOptions options = siteOptions();
    options.assetPages = true;
    RunFixture run(options);
    const QString area = prefectureWithHits(run.site.data(), 30, 40);
    if (area.isEmpty()) {
        std::printf("requests: no prefecture with 30 to 40 lawyers of the first class\n");
        return;
    }
    run.choose(0, {0}, 0, {area});
    run.dialogs.answers.enqueue(false); // do not open the file
    run.start(shortPauseMs);
    const int outcome = int(run.waitForEnd(runTimeoutMs).value_or(RunOutcome(-1)));
    int details = 0, pages = 0, scripts = 0, others = 0;
    for (const DirectorySite::Request &request : run.site.requests()) {
        if (isDetailPage(request.path))
            ++details;
        if (request.path == QLatin1String("/assets/site.js"))
            ++scripts;
        else if (request.path.startsWith(QLatin1String("/assets/")) || request.path == QLatin1String("/favicon.ico"))
            ++others;
        else
            ++pages;
    }
    std::printf("requests: lawyer mode, %s, first class, pages carrying a stylesheet, font, images, icon, prefetch and script, "
                "pause %d ms, outcome %d\n",
                qPrintable(area), shortPauseMs, outcome);
    const double perDetail = details > 0 ? double(pages + scripts + others) / details : NAN;
    std::printf("  detail pages %d; requests in all %d: pages %d, scripts %d, stylesheets/fonts/images/icons/prefetches %d; "
                "%.2f per detail page\n",
                details, pages + scripts + others, pages, scripts, others, perDetail);
}

// The same run through "lodorin collect", the real program in a folder of its
// own: what each detail page costs it beyond the pause.
void measureCollectOverhead()
{
    DirectorySite site(siteOptions());
    if (!site.listen())
        return;
    const QString area = prefectureWithHits(site.data(), 30, 40);
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("db"));
    QFile::copy(QStringLiteral(LODORIN_PROGRAM), folder.filePath(QStringLiteral("lodorin")));
    QFile::copy(QStringLiteral(LODORIN_AREA_DB), folder.filePath(QStringLiteral("db/bnx_data.db")));
    QFile ini(folder.filePath(QStringLiteral("db/bnx.ini")));
    if (area.isEmpty() || !ini.open(QIODevice::WriteOnly))
        return;
    ini.write("[Site]\r\nOrigin=" + site.origin().toString().toUtf8() + "\r\n");
    ini.close();
    std::printf("collect: the same run through lodorin collect, %s\n", qPrintable(area));

    RunClock clock;
    QList<double> requests;
    QObject::connect(&site, &DirectorySite::requestReceived, [&](const QString &pathAndQuery) {
        if (isDetailPage(pathAndQuery))
            requests.append(clock.now());
    });
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    program.start(folder.filePath(QStringLiteral("lodorin")),
                  {QStringLiteral("collect"), QStringLiteral("--lawyers"), QStringLiteral("--class"),
                   QStringLiteral("弁護士"), QStringLiteral("--area"), area, QStringLiteral("--output"),
                   folder.filePath(QStringLiteral("out.csv"))});
    QTimer::singleShot(runTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QList<double> overhead;
    for (qsizetype i = 1; i < requests.size(); ++i)
        overhead.append(requests[i] - requests[i - 1] - politePauseMs);
    std::printf("  detail pages requested %lld, exit code %d\n", qlonglong(requests.size()), program.exitCode());
    printFigures("time between detail requests beyond the pause, all", overhead);
}

// Printed with the figures, since other programs on the machine distort them.
void printLoadAverage(const char *when)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly))
        std::printf("load average %s: %s\n", when, file.readLine().trimmed().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // Chromium refuses to start as root otherwise
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString part = app.arguments().value(1);
    printLoadAverage("at the start");
    if (part.isEmpty() || part == QLatin1String("overhead"))
        measureOverhead();
    std::fflush(stdout);
    if (part.isEmpty() || part == QLatin1String("requests"))
        measureRequests();
    std::fflush(stdout);
    if (part.isEmpty() || part == QLatin1String("collect"))
        measureCollectOverhead();
    std::fflush(stdout);
    TreeRunOptions tree;
    tree.detailPages = app.arguments().value(2, QStringLiteral("10000")).toInt();
    tree.pauseMs = app.arguments().value(3, QStringLiteral("20")).toInt();
    if (part.isEmpty() || part == QLatin1String("memory") || part == QLatin1String("memory-window"))
        measureTreeRun(tree);
    std::fflush(stdout);
    tree.window = false;
    if (part.isEmpty() || part == QLatin1String("memory") || part == QLatin1String("memory-collect"))
        measureTreeRun(tree);
    printLoadAverage("at the end");
    return 0;
}
