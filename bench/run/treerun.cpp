/*
 * Runs the program under test as a child process against an imitation directory site served from
 * this process, and watches its whole process tree. The run ends when the program prints
 * "finished", when it exits, or after four hours. measureTreeRun first builds the site and picks
 * areas whose hits reach the wanted number of detail pages. It then prepares a temporary folder
 * with the host binary, the area database, an ini naming the site, and XDG and home paths of its
 * own, and for the window front it starts an Xvfb display. Each detail-page request the site
 * receives may take a sample through sampleTree, a 500 ms timer tracks the peak, and milestone
 * rows are medians of nearby samples. At the end it prints the table, the run time, CPU per detail
 * page and growth between two milestones.
 */
#include "treerun.h"

#include "processmemory.h"
#include "testhome.h"

#include "areas/areadatabase.h"
#include "directorysite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <optional>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace {

// Four hours in milliseconds, 14,400,000, fits an int.
constexpr int runTimeoutMs = 4 * 3600 * 1000;
const QList<int> milestones = {100, 1000, 10000};

void diesWithUs(QProcess &process)
{
    // The modifier runs in the child between fork and exec, so the kernel kills the child with
    // SIGKILL when its parent dies, and neither Xvfb nor the program outlives this benchmark.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Areas of the first member class of lawyers, largest first, whose hits add up
// to at least `pages` with little beyond, in the order the window lists them.
QStringList areasFor(const SiteData &data, int pages, qsizetype *hits)
{
    AreaDatabase database(QStringLiteral(LODORIN_AREA_DB));
    const QStringList names = database.areaNames(0).value_or(QStringList());
    QList<std::pair<qsizetype, QString>> bySize;
    for (const QString &name : names)
        bySize.append({data.search(0, 0, name, QString(), QString()).size(), name});
    // Pairs sort by hit count, largest first; equal counts fall back to the name, also descending.
    std::sort(bySize.begin(), bySize.end(), std::greater<>());
    QStringList chosen;
    *hits = 0;
    for (qsizetype i = 0; i < bySize.size() && *hits < pages; ++i) {
        // The smallest area that reaches the count, else the largest left.
        qsizetype pick = i;
        // Searches from the smallest upward. Example with sizes 300, 120, 60 and 350 pages wanted:
        // the first pass finds none that reaches 350 alone and takes 300; the second finds that 60
        // reaches 360 and takes it, leaving 120 out.
        for (qsizetype j = bySize.size() - 1; j >= i; --j) {
            if (*hits + bySize[j].first >= pages) {
                pick = j;
                break;
            }
        }
        // The swap moves the picked area to position i, so later passes, which start at i+1, no
        // longer see it.
        std::swap(bySize[i], bySize[pick]);
        chosen << bySize[i].second;
        *hits += bySize[i].first;
    }
    // Back into the order the database lists the areas in.
    std::sort(chosen.begin(), chosen.end(), [&names](const QString &a, const QString &b) {
        return names.indexOf(a) < names.indexOf(b);
    });
    return chosen;
}

// The order the columns come in: the program, then Chromium's processes.
QStringList kindsOf(const QList<TreeSample> &samples)
{
    QStringList kinds;
    for (const TreeSample &sample : samples)
        for (const QString &kind : sample.byKind.keys())
            if (!kinds.contains(kind))
                kinds << kind;
    const auto rank = [](const QString &kind) {
        const QStringList order = {"program", "zygote", "renderer", "gpu-process"};
        const qsizetype at = order.indexOf(kind);
        // Kinds outside the list rank after the four listed ones and then sort by name, e.g.
        // program, zygote, renderer, gpu-process, utility:network.
        return at < 0 ? order.size() : at;
    };
    std::stable_sort(kinds.begin(), kinds.end(), [&rank](const QString &a, const QString &b) {
        return rank(a) < rank(b) || (rank(a) == rank(b) && a < b);
    });
    return kinds;
}

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

qint64 pssOf(const TreeSample &sample, const QString &kind)
{
    const Memory memory = sample.byKind.value(kind);
    // An absent kind counts 0 rather than the -1 of a default Memory, so a kind that is new at the
    // later milestone grows by its whole size.
    return memory.processes > 0 ? memory.pssKib : 0;
}

qint64 privateOf(const TreeSample &sample, const QString &kind)
{
    const Memory memory = sample.byKind.value(kind);
    return memory.processes > 0 ? memory.privateKib : 0;
}

// Each figure the median of its own over the samples; the CPU time the last's.
TreeSample median(const QList<TreeSample> &samples)
{
    const auto middle = [](QList<qint64> values) {
        std::sort(values.begin(), values.end());
        // Takes the element at size/2, e.g. index 5 of ten sorted values, the upper of the two
        // middle ones; an empty list gives 0.
        return values.isEmpty() ? 0 : values[values.size() / 2];
    };
    const auto of = [&](const std::function<Memory(const TreeSample &)> &memoryOf) {
        QList<qint64> rss, pss, own, processes;
        for (const TreeSample &sample : samples) {
            const Memory memory = memoryOf(sample);
            rss << memory.rssKib;
            pss << memory.pssKib;
            own << memory.privateKib;
            processes << memory.processes;
        }
        // Each field is picked on its own, so the result may mix figures from different samples.
        return Memory{middle(rss), middle(pss), middle(own), int(middle(processes))};
    };
    TreeSample result;
    result.all = of([](const TreeSample &sample) { return sample.all; });
    for (const QString &kind : kindsOf(samples)) {
        result.byKind[kind] = of([&kind](const TreeSample &sample) {
            const Memory memory = sample.byKind.value(kind);
            // A sample without this kind adds zeros, so a kind seen in few samples gets a median
            // near 0.
            return memory.processes > 0 ? memory : Memory{0, 0, 0, 0};
        });
    }
    result.cpuSeconds = samples.isEmpty() ? 0 : samples.last().cpuSeconds;
    result.cpuSecondsByKind = samples.isEmpty() ? QMap<QString, double>() : samples.last().cpuSecondsByKind;
    return result;
}

struct Row
{
    QString when;
    TreeSample sample;
};

void printTable(const QList<Row> &rows)
{
    QList<TreeSample> samples;
    for (const Row &row : rows)
        samples << row.sample;
    const QStringList kinds = kindsOf(samples);
    std::printf("  PSS in MiB (processes)    ");
    for (const QString &kind : kinds)
        std::printf(" %18s", qPrintable(kind));
    std::printf("   tree PSS  tree RSS  tree private\n");
    for (const Row &row : rows) {
        // The label takes 26 columns and each kind 19: " %13.1f (%2d)" is 1+13+2+2+1 characters,
        // which matches " %18s" in the header and for "-".
        std::printf("  %-26s", qPrintable(row.when));
        for (const QString &kind : kinds) {
            const Memory memory = row.sample.byKind.value(kind);
            if (memory.processes == 0)
                std::printf(" %18s", "-");
            else
                std::printf(" %13.1f (%2d)", mib(memory.pssKib), memory.processes);
        }
        std::printf("   %8.1f  %8.1f  %12.1f\n", mib(row.sample.all.pssKib), mib(row.sample.all.rssKib),
                    mib(row.sample.all.privateKib));
    }
}

} // namespace

void measureTreeRun(const TreeRunOptions &options)
{
    const char *front = options.window ? "window" : "collect";
    SiteOptions siteOptions;
    siteOptions.seed = 1;
    // At least 4000 lawyers, else twice the wanted pages, e.g. 20000 for 10000 pages.
    siteOptions.lawyers = std::max(4000, options.detailPages * 2);
    siteOptions.perPage = 20;
    siteOptions.filledPages = true; // the real directory's bulk of scripts and menus
    DirectorySite site(siteOptions);
    if (!site.listen())
        return;
    qsizetype hits = 0;
    // hits receives the detail pages the chosen areas hold, at least detailPages unless all areas
    // together fall short.
    const QStringList areas = areasFor(site.data(), options.detailPages, &hits);

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("db"));
    QDir(folder.path()).mkpath(QStringLiteral("home"));
    const QString host = folder.filePath(QStringLiteral("bench_run_host"));
    // BENCH_RUN_HOST: another build of the host, an older program to compare with.
    const QString build = qEnvironmentVariable("BENCH_RUN_HOST", QStringLiteral(LODORIN_BENCH_HOST));
    QFile::copy(build, host);
    QFile::copy(QStringLiteral(LODORIN_AREA_DB), folder.filePath(QStringLiteral("db/bnx_data.db")));
    QFile ini(folder.filePath(QStringLiteral("db/bnx.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return;
    // The ini names the site's origin under [Site], with CRLF line ends.
    ini.write("[Site]\r\nOrigin=" + site.origin().toString().toUtf8() + "\r\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Runtime, data, config and home all point into the temporary folder, which is removed with
    // it, so each run starts from empty state.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    SetTestHome(env, folder.filePath(QStringLiteral("home")));
    const QString output = folder.filePath(QStringLiteral("out.csv"));
    QStringList arguments{QString::fromLatin1(front), QString::number(options.pauseMs)};
    QProcess xvfb;
    if (options.window) {
        // A display of its own: Xvfb picks a free one and writes its number.
        diesWithUs(xvfb);
        xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        // With -displayfd 1, Xvfb writes its display number to standard output once it is ready;
        // after 30 s without it the run gives up.
        if (!xvfb.waitForReadyRead(30000)) {
            std::printf("%s: Xvfb did not start\n", front);
            return;
        }
        // A number 5 read from Xvfb becomes DISPLAY=:5.
        env.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(xvfb.readLine().trimmed()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        arguments << output << areas;
    } else {
        // The collect front is given no platform setting; its arguments name the class, each area
        // and the output file.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        arguments << QStringLiteral("--lawyers") << QStringLiteral("--class") << QStringLiteral("弁護士");
        for (const QString &area : areas)
            arguments << QStringLiteral("--area") << area;
        arguments << QStringLiteral("--output") << output;
    }
    std::printf("%s: %s, lawyers, first class, %s: %lld detail pages, %d per result page, detail pages with the "
                "real directory's scripts and menus, pause %d ms\n",
                front, options.window ? "the window on Xvfb" : "lodorin collect", qPrintable(areas.join(u'、')),
                qlonglong(hits), siteOptions.perPage, options.pauseMs);
    std::printf("  program %s, QTWEBENGINE_CHROMIUM_FLAGS: %s\n", qPrintable(build),
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").constData());
    std::fflush(stdout);

    QProcess program;
    diesWithUs(program);
    program.setProcessEnvironment(env);
    program.setStandardErrorFile(folder.filePath(QStringLiteral("stderr.txt")));
    QEventLoop loop;
    QElapsedTimer clock;
    TreeSample peak;
    int peakAt = 0; // detail pages requested when the peak was seen
    QList<Row> rows;
    std::optional<TreeSample> atFirstMilestone, atLastMilestone;
    int details = 0, firstAt = 0, lastAt = 0;
    // The last sample taken at a detail page: the CPU time a run's end takes
    // away with its renderers is not lost yet.
    TreeSample lastSample;
    int lastSampleAt = 0;
    QList<TreeSample> nearSamples; // towards the next milestone
    const auto sample = [&] {
        const TreeSample now = sampleTree(program.processId());
        // peak starts with PSS at -1, so the first sample that has a PSS figure replaces it;
        // peakAt keeps the detail-page count of that moment.
        if (now.all.pssKib > peak.all.pssKib) {
            peak = now;
            peakAt = details;
        }
        return now;
    };
    QObject::connect(&site, &DirectorySite::requestReceived, &loop, [&](const QString &pathAndQuery) {
        // Only detail pages count; result lists and other requests are ignored.
        if (!pathAndQuery.startsWith(QLatin1String("/general_search/detail/")))
            return;
        ++details;
        // Around a milestone every 10th page, else every 25th: the renderers'
        // memory swings by tens of MiB with their garbage collection, so a
        // milestone's figure is the median of the ten samples up to it.
        const auto next = std::find_if(milestones.begin(), milestones.end(), [&](int at) { return at >= details; });
        // Near means less than 100 pages below a milestone: for 1000 that is samples at 910, 920,
        // ..., 1000, ten in all, while 900 is sampled as a 25th page but not kept. Past 10000 no
        // milestone is left and every 25th page is sampled.
        const bool nearMilestone = next != milestones.end() && *next - details < 100;
        if (details % (nearMilestone ? 10 : 25) != 0)
            return;
        lastSample = sample();
        lastSampleAt = details;
        if (!nearMilestone)
            return;
        nearSamples.append(lastSample);
        if (details != *next)
            return;
        rows.append({QStringLiteral("after %1 detail pages").arg(details), median(nearSamples)});
        nearSamples.clear();
        printTable({rows.last()});
        std::fflush(stdout);
        // The earlier milestone for growth and CPU rates is the first at 1000 pages or more, so
        // 100 is left out; the later one is the latest milestone reached.
        if (!atFirstMilestone && details >= 1000) {
            atFirstMilestone = rows.last().sample;
            firstAt = details;
        }
        atLastMilestone = rows.last().sample;
        lastAt = details;
    });
    QTimer ticker;
    // Every 500 ms a sample is taken only to update the peak; its result is dropped.
    QObject::connect(&ticker, &QTimer::timeout, &loop, sample);
    bool finished = false;
    QObject::connect(&program, &QProcess::readyReadStandardOutput, &loop, [&] {
        // Any chunk of standard output containing "finished" ends the loop, even while the program
        // keeps running.
        if (program.readAllStandardOutput().contains("finished")) {
            finished = true;
            loop.quit();
        }
    });
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop ends on whichever comes first: the word "finished", the program's exit or the
    // timeout.
    QTimer::singleShot(runTimeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    program.start(host, arguments);
    if (!program.waitForStarted()) {
        std::printf("  %s did not start\n", qPrintable(host));
        return;
    }
    ticker.start(500);
    loop.exec();
    ticker.stop();
    const double seconds = double(clock.elapsed()) / 1000;
    // A program still running gets an end row sampled before it is stopped. The collect front gets
    // no SIGTERM; it is waited for up to 60 s and then killed.
    if (program.state() == QProcess::Running) {
        rows.append({QStringLiteral("end (%1 detail pages)").arg(details), sample()});
        if (options.window)
            program.terminate(); // the window closes through its own handling of SIGTERM
        if (!program.waitForFinished(60000))
            program.kill();
        program.waitForFinished(10000);
    }
    rows.append({QStringLiteral("peak (at detail page %1)").arg(peakAt), peak});
    std::printf("  ---\n");
    printTable(rows);
    std::printf("  run %s, %d detail pages in %.1f s, %.1f ms per detail page\n",
                finished ? "finished" : "did not finish", details, seconds, 1000 * seconds / std::max(details, 1));
    if (lastSampleAt > 0) {
        std::printf("  CPU of the tree up to detail page %d: %.1f s, %.2f ms per detail page", lastSampleAt,
                    lastSample.cpuSeconds, 1000 * lastSample.cpuSeconds / lastSampleAt);
        if (atFirstMilestone && atLastMilestone && lastAt > firstAt) {
            // Milliseconds per page between the two milestones, e.g. 90 s more CPU over 9000 pages
            // gives 10 ms.
            const auto perPage = [&](double first, double last) { return 1000 * (last - first) / (lastAt - firstAt); };
            std::printf("; from detail page %d to %d: %.2f ms per detail page (", firstAt, lastAt,
                        perPage(atFirstMilestone->cpuSeconds, atLastMilestone->cpuSeconds));
            const QStringList kinds = kindsOf({*atFirstMilestone, *atLastMilestone});
            for (const QString &kind : kinds)
                std::printf("%s%s %.2f", kind == kinds.first() ? "" : ", ", qPrintable(kind),
                            perPage(atFirstMilestone->cpuSecondsByKind.value(kind),
                                    atLastMilestone->cpuSecondsByKind.value(kind)));
            std::printf(")");
        }
        std::printf("\n");
    }
    if (atFirstMilestone && atLastMilestone && lastAt > firstAt) {
        std::printf("  growth from detail page %d to %d: tree PSS %+.1f MiB, RSS %+.1f MiB, private %+.1f MiB;",
                    firstAt, lastAt, mib(atLastMilestone->all.pssKib - atFirstMilestone->all.pssKib),
                    mib(atLastMilestone->all.rssKib - atFirstMilestone->all.rssKib),
                    mib(atLastMilestone->all.privateKib - atFirstMilestone->all.privateKib));
        // Kinds are taken from both milestone samples; a kind missing at one of them counts 0
        // there.
        for (const QString &kind : kindsOf({*atFirstMilestone, *atLastMilestone}))
            std::printf(" %s %+.1f (private %+.1f)", qPrintable(kind),
                        mib(pssOf(*atLastMilestone, kind) - pssOf(*atFirstMilestone, kind)),
                        mib(privateOf(*atLastMilestone, kind) - privateOf(*atFirstMilestone, kind)));
        std::printf(" MiB PSS\n");
        // Pages of the engine's libraries are split among every process
        // that maps them, the tests' and other programs' too.
        std::printf("  (PSS shifts when other programs of the machine map the same libraries; private does not)\n");
    }
    if (!finished) {
        // An unfinished run shows the last 2000 bytes of the program's standard error.
        QFile log(folder.filePath(QStringLiteral("stderr.txt")));
        if (log.open(QIODevice::ReadOnly))
            std::printf("  the program's standard error, its end:\n%s\n", log.readAll().right(2000).constData());
    }
    std::fflush(stdout);
    // Xvfb runs only for the window front, and stopping it last keeps the display up while the
    // program closes.
    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        xvfb.waitForFinished(10000);
    }
}
