// Reading speed of detail pages: the script result is decoded, split into
// lines and read, as a run does for every page. Prints pages per second,
// megabytes of markup per second and milliseconds per page on one core.
#include "sitedata.h"
#include "sitepages.h"

#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/texthelpers.h"

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int PagesPerKind = 200;
constexpr int Rounds = 10;
const QString Address = QStringLiteral("https://www.example.invalid/general_search/detail/1?from=list");

struct Pages
{
    QList<QString> scriptResults;
    qint64 markupBytes = 0;
    qint64 smallest = 0;
    qint64 largest = 0;
};

// The imitation site's detail pages with the real directory's bulk around them.
Pages MakePages(const std::function<QString(const SiteData &, int, quint32)> &makePage)
{
    const SiteData data = SiteData::generate(932, PagesPerKind, PagesPerKind);
    Pages pages;
    for (int k = 0; k < PagesPerKind; ++k) {
        const QString markup = makePage(data, k, quint32(k + 1));
        const qint64 bytes = markup.toUtf8().size();
        pages.markupBytes += bytes;
        pages.smallest = pages.smallest == 0 ? bytes : std::min(pages.smallest, bytes);
        pages.largest = std::max(pages.largest, bytes);
        pages.scriptResults.append(PageTextScriptResult(markup));
    }
    return pages;
}

// Runs step over every page Rounds times and prints the figures.
void Measure(const char *name, const Pages &pages, const std::function<qsizetype(const QString &)> &step)
{
    qsizetype checksum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < Rounds; ++round) {
        for (const QString &result : pages.scriptResults)
            checksum += step(result);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double pageCount = double(pages.scriptResults.size()) * Rounds;
    const double megabytes = double(pages.markupBytes) * Rounds / (1024.0 * 1024.0);
    std::printf("%-34s %9.0f pages/s %8.1f MB/s %8.3f ms/page   (check %lld)\n", name, pageCount / seconds,
                megabytes / seconds, seconds * 1000.0 / pageCount, static_cast<long long>(checksum));
}

QString Decoded(const QString &result)
{
    return DecodeScriptResult(result).value_or(QString());
}

} // namespace

int main()
{
    const Pages lawyers = MakePages([](const SiteData &data, int k, quint32 filler) {
        return SitePages::lawyerDetail(data.lawyers().at(k), filler);
    });
    const Pages corporations = MakePages([](const SiteData &data, int k, quint32 filler) {
        return SitePages::corporationDetail(data.corporations().at(k), filler);
    });
    for (const auto &[name, pages] : {std::pair{"lawyer", &lawyers}, std::pair{"corporation", &corporations}}) {
        std::printf("%s pages: %d, markup %lld to %lld bytes, %.1f KB on average\n", name, PagesPerKind,
                    static_cast<long long>(pages->smallest), static_cast<long long>(pages->largest),
                    double(pages->markupBytes) / PagesPerKind / 1024.0);
    }
    std::printf("\n");

    Measure("lawyer: decode", lawyers, [](const QString &result) { return Decoded(result).size(); });
    Measure("lawyer: decode + split", lawyers, [](const QString &result) { return SplitLines(Decoded(result)).size(); });
    Measure("lawyer: decode + split + read", lawyers, [](const QString &result) {
        return ParseLawyerDetail(Decoded(result), Address).join(QString()).size();
    });
    Measure("corporation: decode + split + read", corporations, [](const QString &result) {
        qsizetype size = 0;
        for (const QStringList &row : ParseCorporationDetail(Decoded(result), Address))
            size += row.join(QString()).size();
        return size;
    });
    return 0;
}
