#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class DirectorySite;

// The lines of a file Lodorin wrote (code page 932, or UTF-8 after a byte-order
// mark; CR LF), without the header.
QList<QStringList> ReadCsvRows(const QByteArray &bytes);

// What Lodorin's file must hold for a search of the imitation site, from the site's own data.
QList<QStringList> ExpectedCsvRows(const DirectorySite &site, int category, const QList<int> &classes,
                                   const QStringList &areas, int sort = 0);
