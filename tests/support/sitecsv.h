#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class DirectorySite;
struct SiteOptions;

// The lines of a file Lodorin wrote (code page 932, or UTF-8 after a byte-order
// mark; CR LF), without the header.
QList<QStringList> ReadCsvRows(const QByteArray &bytes);

// What Lodorin's file must hold for a search of the imitation site, from the site's own data.
QList<QStringList> ExpectedCsvRows(const DirectorySite &site, int category, const QList<int> &classes,
                                   const QStringList &areas, int sort = 0);

// The options with the first lawyer of each area's 弁護士 search spelt 𠮷田,
// which code page 932 lacks.
SiteOptions WithVariantNames(SiteOptions options, const QStringList &areas);
// The rows as a code page 932 file holds them: 𠮷 written as "?".
QList<QStringList> AsCodePage932Holds(QList<QStringList> rows);
