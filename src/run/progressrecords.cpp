/*
 * Keeps one JSON record file per set of run conditions in a folder, naming each file from a hash
 * of the conditions so that no index is needed. lookup reads the file at that name once and
 * reports either the record, but only if its own conditions match, or the damaged thing standing
 * there; find and damaged each take one half of a lookup. all gathers every readable record in the
 * folder. With an empty folder ("nowhere"), every query returns empty.
 */
#include "progressrecords.h"

#include "platform/privatefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>


namespace {

// The conditions that decide which entries a run reads and in what order;
// two runs that differ in any of them write different files.
QByteArray ConditionsText(const RunConditions &conditions)
{
    QJsonArray classes;
    for (int index : conditions.classList)
        classes.append(index);
    // A fixed array order and compact JSON make equal conditions give identical bytes, and so the
    // same hash; the mode becomes 0 for Lawyer and 1 for anything else.
    return QJsonDocument(QJsonArray{conditions.mode == CsvMode::Lawyer ? 0 : 1, classes,
                                    QJsonArray::fromStringList(conditions.areaList), conditions.sortIndex,
                                    conditions.startEntry})
        .toJson(QJsonDocument::Compact);
}

} // namespace

ProgressRecords::ProgressRecords(const QString &folder)
    : folder(folder)
{
}

QString ProgressRecords::pathFor(const RunConditions &conditions) const
{
    if (isNowhere())
        return {};
    const QByteArray digest = QCryptographicHash::hash(ConditionsText(conditions), QCryptographicHash::Sha256);
    // The name is the first 32 hex digits, which is the first 16 bytes of the SHA-256 digest, plus
    // ".json". Two condition sets that shared a name would share a file, which is why lookup
    // compares the conditions again.
    return QDir(folder).filePath(QString::fromLatin1(digest.toHex().left(32)) + QStringLiteral(".json"));
}

RecordLookup ProgressRecords::lookup(const RunConditions &conditions) const
{
    if (isNowhere())
        return {};
    const QString path = pathFor(conditions);
    RecordRead read = ReadRecordFile(path);
    // Damage wins over any record: the place is reported as damaged and no record is returned.
    if (!read.damage.isEmpty())
        return {std::nullopt, DamagedRecord{path, read.damage}};
    // A readable record whose conditions differ counts as no record at all, not as damage.
    if (read.record && read.record->sameConditions(conditions))
        return {std::move(read.record), std::nullopt};
    return {};
}

std::optional<ProgressRecord> ProgressRecords::find(const RunConditions &conditions) const
{
    return lookup(conditions).record;
}

std::optional<DamagedRecord> ProgressRecords::damaged(const RunConditions &conditions) const
{
    return lookup(conditions).damaged;
}

QList<ProgressRecord> ProgressRecords::all() const
{
    if (isNowhere())
        return {};
    QList<ProgressRecord> records;
    // Files that ReadProgressRecord cannot turn into a record are skipped without a word.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (std::optional<ProgressRecord> record = ReadProgressRecord(QDir(folder).filePath(name)))
            records << *record;
    }
    return records;
}

bool ProgressRecords::isOld(const ProgressRecord &record, const QDateTime &now)
{
    // A record with no valid savedAt is never old. For example, if it was saved on day 1, it
    // becomes old on day 32, because day 1 plus 30 is day 31, which is before day 32.
    return record.savedAt.isValid() && record.savedAt.addDays(OldAfterDays) < now;
}

qint64 RecordedLines(const ProgressRecord &record)
{
    QFile file(record.csvPath);
    // Checking the size first gives -1 when the file has been cut below the recorded length; a
    // missing file also fails here or at open.
    if (file.size() < record.fileLength || !file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    qint64 left = record.fileLength;
    while (left > 0 && !file.atEnd()) {
        // Reading stops at fileLength, in chunks of at most 1 MiB, so lines appended after the
        // record was written are not counted.
        const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
        lines += chunk.count('\n');
        left -= chunk.size();
    }
    // Only lines ended by '\n' are counted, and the header is taken off. For example, "h\na\nb\n"
    // has 3 newlines and gives 2; an empty file gives 0, not -1.
    return qMax<qint64>(0, lines - 1);
}
