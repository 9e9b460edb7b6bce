#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct ResultPage
{
    int hitCount = 0;              // the count already known, or the one read off this page
    QStringList detailAddresses;   // in page order, "&amp;" turned into "&"
    QUrl nextPage;                 // empty when this is the last result page
};

// Reads one result-list page given as decoded lines. The count is read only
// while knownHitCount is 0; pageAddress resolves a relative link to the next page.
ResultPage ReadResultPage(const QStringList &lines, int knownHitCount, const QUrl &pageAddress);
