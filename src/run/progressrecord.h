#pragma once

#include "driving/runvocabulary.h"
#include "extraction/csvoutput.h"
#include "run/savewhole.h"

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
    QList<int> ctgrList;
    QStringList areaList;
    int sortIndex = 0;
    int startEntry = 0;   // the start position the run began with
    RunPosition position;
    qint64 fileLength = 0;
    // Which file the run wrote, and the SHA-256 of its first fileLength bytes:
    // a run goes on only in the very file it left. Records of earlier
    // versions have neither, and are never continued.
    FileIdentity identity;
    QByteArray digest;
    // Where the run stood before the first detail page it could not read, and
    // the file's length then: a continuation goes on from there, so that page
    // comes in its place.
    struct Unread
    {
        RunPosition position;
        qint64 fileLength = 0;
    };
    std::optional<Unread> unreadFrom;
    // When the record was last written: its file's time, set on reading.
    QDateTime savedAt;
    // The file's encoding: a continuation keeps it.
    CsvEncoding encoding = CsvEncoding::CodePage932;
    // A continuation found the directory's list changed: every later end of
    // the run says so, the one that completes it too.
    bool listChanged = false;

    // The same mode, member classes, areas, order and start position.
    bool sameConditions(const RunConditions &conditions) const;
    // The conditions the run was started with.
    RunConditions conditions() const;
};

// No value when there is none, or it is damaged or not a record of this program.
std::optional<ProgressRecord> ReadProgressRecord(const QString &path);
// Replaces the record whole or not at all; its folder is made when needed.
Saved WriteProgressRecord(const QString &path, const ProgressRecord &record);
