// Time per page of the imitation site over loopback, with one keep-alive
// client in the same event loop as the site (as the end-to-end tests run it).
#include "directorysite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>

namespace {

// Returns the wall time of one fetch in milliseconds. A local event loop runs until the reply
// finishes, so the site in the same thread can answer meanwhile.
double fetchMs(QNetworkAccessManager &network, const QUrl &url)
{
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Reads out the body; deleteLater frees the reply once control is back in an event loop.
    reply->readAll();
    reply->deleteLater();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char *what, QList<double> times)
{
    std::sort(times.begin(), times.end());
    // Picks index floor(q*(n-1)) of the sorted times, e.g. with 200 times the median is index 99
    // and p99 index 197.
    const auto at = [&times](double q) { return times[qsizetype(q * double(times.size() - 1))]; };
    std::printf("%-28s %6lld pages  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, qlonglong(times.size()), at(0.5),
                at(0.99), times.last());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QElapsedTimer generation;
    generation.start();
    DirectorySite site(SiteOptions{});
    std::printf("site of 4000 lawyers and 600 corporations generated in %lld ms\n", generation.elapsed());
    if (!site.listen())
        return 1;
    QNetworkAccessManager network;
    const QString origin = site.origin().toString();
    // The timed requests all reuse the connection this untimed first request opens.
    fetchMs(network, QUrl(origin + QStringLiteral("/general_search"))); // opens the connection

    QList<double> lawyers, corporations, lists;
    for (const Lawyer &l : site.data().lawyers())
        lawyers.append(fetchMs(network, QUrl(origin + site.detailPath(0, l.id))));
    for (const Corporation &c : site.data().corporations())
        corporations.append(fetchMs(network, QUrl(origin + site.detailPath(1, c.id))));
    // page % 90 + 1 cycles through result pages 1 to 90, starting at 2, over 200 requests.
    for (int page = 1; page <= 200; ++page)
        lists.append(fetchMs(network, QUrl(origin + QStringLiteral("/general_search/result?kubun%5B%5D=0&address=%E6%9D%B1%E4%BA%AC%E9%83%BD&sort=name&direction=asc&page=")
                                           + QString::number(page % 90 + 1))));

    report("lawyer detail page", lawyers);
    report("corporation detail page", corporations);
    report("result list page (Tokyo)", lists);
    return 0;
}
