#pragma once

#include "driving/runvocabulary.h"
#include "extraction/csvoutput.h"
#include "platform/privatefile.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What a run records after every detail page, so that an interruption of any
// kind (a cancel, the access check, a crash, the power) can be continued: the
// file, the conditions, the position, and the file's length after its last whole line.
struct ProgressRecord
{
    QString csvPath;      // absolute
    CsvMode mode = CsvMode::Lawyer;
    QList<int> classList; // member classes, as indexes of the window's class items
    QStringList areaList;
    int sortIndex = 0;
    int startEntry = 0;   // the start position the run began with
    RunPosition position; // with its search's count so far
    qint64 fileLength = 0;
    // The file's length when the position's search began: the lines after it
    // are that search's, whose numbers a continuation does not write again.
    qint64 searchFileLength = 0;
    // The searches ended before the position that did not come out whole.
    QList<SearchTally> searchesNotWhole;
    // Which file the run wrote, and the SHA-256 of its first fileLength bytes:
    // a run goes on only in the very file it left.
    FileIdentity identity;
    QByteArray digest;
    // A point a continuation can go on from, as the fields above say it.
    struct Point
    {
        RunPosition position;
        qint64 fileLength = 0;
        qint64 searchFileLength = 0;
        QList<SearchTally> searchesNotWhole;
    };
    // Where the run stood before the first detail page it could not read: a
    // continuation goes on from there, so that page comes in its place.
    std::optional<Point> unreadFrom;
    // When the record was last written: its file's time, set on reading.
    QDateTime savedAt;
    // The file's encoding: a continuation keeps it.
    CsvEncoding encoding = CsvEncoding::CodePage932;
    // A continuation found the directory's list changed: every later end of
    // the run says so, the one that completes it too.
    bool listChanged = false;

    // Where the run stands: the last position recorded.
    Point lastPoint() const { return {position, fileLength, searchFileLength, searchesNotWhole}; }

    // The same mode, member classes, areas, order and start position.
    bool sameConditions(const RunConditions &conditions) const;
    // The conditions the run was started with.
    RunConditions conditions() const;
    // A record of a run of these conditions into csvPath, at its start.
    static ProgressRecord ofRun(const QString &csvPath, const RunConditions &conditions);
};

// What is in a record's place: a record, nothing, or what stands there instead.
struct RecordRead
{
    std::optional<ProgressRecord> record;
    QString damage; // when not empty: what is there instead, in the user's words
};
// Never through a link, never waiting on a FIFO.
RecordRead ReadRecordFile(const QString &path);
// No value when there is none, or it is damaged or not a record of this program.
std::optional<ProgressRecord> ReadProgressRecord(const QString &path);
// Replaces the record whole or not at all, a link in its place included; its
// folder is made when needed.
Saved WriteProgressRecord(const QString &path, const ProgressRecord &record);
