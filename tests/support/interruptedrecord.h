#pragma once

#include "run/progressrecords.h"

#include <QFileInfo>

// Records an interrupted run of one member class and area whose file is
// csvPath, as a run leaves it: whole, so it is found and not taken for damaged.
inline bool RecordInterruptedRun(const ProgressRecords &records, const QString &csvPath,
                                 const QString &area = QStringLiteral("宮城県"))
{
    ProgressRecord record;
    record.csvPath = csvPath;
    record.classList = {0};
    record.areaList = {area};
    record.fileLength = QFileInfo(csvPath).size();
    record.digest = QByteArray(32, 'x');
    return bool(WriteProgressRecord(records.pathFor(record.conditions()), record));
}
