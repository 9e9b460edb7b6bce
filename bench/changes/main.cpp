// Speed of comparing two collections: two whole-country lawyer files of the
// imitation directory (about 46,000 lines each, code page 932, as Lodorin
// writes them), the later with entries added, removed and changed. Prints
// the time of the whole comparison — both files read, compared, the change
// list written — and of its parts, best and median of several rounds, on one core.
#include "sitedata.h"

#include "changes/changelist.h"
#include "changes/collectionfile.h"
#include "changes/comparefiles.h"
#include "extraction/csvoutput.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int Lawyers = 46000;
constexpr int Added = 400;
constexpr int RemovedEvery = 100; // 1 %
constexpr int MovedEvery = 40;    // 2.5 %: new address and telephone
constexpr int Rounds = 7;

QStringList Row(const Lawyer &l)
{
    return {l.number, l.memberClass, l.bar,   l.kana, l.name,    l.gender,
            l.country, l.office,     l.postal, l.address, l.phone, l.fax,
            l.updated, QStringLiteral("https://www.nichibenren.or.jp/general_search/detail/") + l.id};
}

bool Write(const QString &path, const QList<QStringList> &rows)
{
    CsvFile file;
    if (file.open(path, CsvMode::Lawyer) != CsvFile::OpenResult::Opened)
        return false;
    for (const QStringList &row : rows) {
        if (!file.writeRow(row))
            return false;
    }
    return file.close();
}

double ThreadCpuMs()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures
{
    double wallBest = 0;
    double wallMedian = 0;
    double cpuBest = 0; // the processor time of this thread: what the step costs on a busy machine too
};

Figures Measure(const std::function<void()> &step)
{
    QList<double> wall, cpu;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMs();
        timer.start();
        step();
        wall.append(double(timer.nsecsElapsed()) / 1e6);
        cpu.append(ThreadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall.first(), wall.at(wall.size() / 2), cpu.first()};
}

void Print(const char *name, const Figures &figures)
{
    std::printf("%-40s wall best %7.1f ms, median %7.1f ms; processor %7.1f ms\n", name, figures.wallBest,
                figures.wallMedian, figures.cpuBest);
}

} // namespace

int main()
{
    QTemporaryDir folder;
    const QString earlierPath = folder.filePath(QStringLiteral("earlier.csv"));
    const QString laterPath = folder.filePath(QStringLiteral("later.csv"));
    const QString outputPath = folder.filePath(QStringLiteral("changes.csv"));

    const SiteData data = SiteData::generate(46, Lawyers + Added, 0);
    QList<QStringList> earlier, later;
    for (int k = 0; k < Lawyers + Added; ++k) {
        const QStringList row = Row(data.lawyers().at(k));
        if (k < Lawyers)
            earlier.append(row);
        if (k < Lawyers && k % RemovedEvery == 0)
            continue;
        later.append(row);
        if (k < Lawyers && k % MovedEvery == 1) {
            later.last()[9] += QStringLiteral(" 移転ビル3階");
            later.last()[10] = QStringLiteral("03-0000-%1").arg(k % 10000, 4, 10, QLatin1Char('0'));
        }
    }
    if (!Write(earlierPath, earlier) || !Write(laterPath, later)) {
        std::fprintf(stderr, "cannot write the files to %s\n", qPrintable(folder.path()));
        return 1;
    }
    std::printf("earlier %lld lines, %.1f MB; later %lld lines, %.1f MB\n", static_cast<long long>(earlier.size()),
                double(QFileInfo(earlierPath).size()) / 1e6, static_cast<long long>(later.size()),
                double(QFileInfo(laterPath).size()) / 1e6);

    const CompareRequest request{earlierPath, laterPath, outputPath, {}, true}; // each round replaces the last one's list
    CompareResult result;
    Print("whole comparison (read, compare, write)", Measure([&] { result = CompareFiles(request); }));
    if (const auto *failure = std::get_if<CompareFailure>(&result)) {
        std::fprintf(stderr, "%s\n", qPrintable(failure->message));
        return 1;
    }
    const CompareSuccess &success = std::get<CompareSuccess>(result);
    std::printf("  新規 %d件、抹消 %d件、変更 %d件, %.1f MB written\n", success.added, success.removed, success.changed,
                double(QFileInfo(outputPath).size()) / 1e6);

    std::variant<Collection, QString> a, b;
    Print("  reading one file", Measure([&] { a = ReadCollection(earlierPath); }));
    b = ReadCollection(laterPath);
    ChangeList list;
    Print("  comparing the two read", Measure([&] {
              list = CompareCollections(std::get<Collection>(a), std::get<Collection>(b));
          }));
    QByteArray bytes;
    Print("  making the change list's bytes", Measure([&] {
              bytes = ChangeListBytes(list, CsvEncoding::CodePage932, "\r\n");
          }));
    return 0;
}
