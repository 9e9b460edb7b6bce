#pragma once

// A file of the command's is whole: it ends a line, and every row has its columns.
#include "sitecsv.h"

#include <QByteArray>

inline bool WholeLines(const QByteArray &file, int columns)
{
    if (!file.endsWith("\r\n"))
        return false;
    for (const QStringList &row : ReadCsvRows(file)) {
        if (row.size() != columns)
            return false;
    }
    return true;
}
