/*
 * Turns a ProgressRecord into a JSON object and back, and checks every field on reading so that a
 * truncated, edited or foreign file gives no record instead of a wrong position. Writing puts the
 * last point's fields directly in the top object and adds the run's conditions, file identity and
 * digest; an optional unreadFrom point is nested with the same keys. Reading checks the format
 * name, then the conditions, then each point against them: class and area positions must index the
 * record's own lists, and unreadFrom may not reach past the last point's file length.
 * ReadRecordFile says why a file is unusable, while ReadProgressRecord keeps only the record.
 */
#include "progressrecord.h"

#include "platform/privatefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A file whose format field differs from this name is rejected as a whole.
const QString formatName = QStringLiteral("lodorin-progress-1");

// A whole number in range, or nothing.
std::optional<qint64> Number(const QJsonValue &value, qint64 least, qint64 most)
{
    // JSON numbers arrive as doubles, so a value counts only if it is a number, whole and within
    // least..most: 3.5, "3" and a missing key all give nothing.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < double(least) || number > double(most))
        return std::nullopt;
    return qint64(number);
}

// The upper bound for every count and for entriesDone.
constexpr qint64 mostEntries = 100000000;

// Key i belongs to field i of CountField, so the two lists must keep the same order.
const char *const countKeys[] = {"hits", "hitsLater", "written", "unread", "passedOver", "seenTwice"};

int *CountField(SearchCount &count, int index)
{
    int *const fields[] = {&count.hits, &count.hitsLater, &count.written, &count.unread, &count.passedOver,
                           &count.seenTwice};
    return fields[index];
}

QJsonObject CountJson(SearchCount count)
{
    QJsonObject json;
    for (int i = 0; i < int(std::size(countKeys)); ++i)
        json.insert(QLatin1String(countKeys[i]), *CountField(count, i));
    return json;
}

// Every one of the six keys must be present and in range, or the whole count is rejected.
std::optional<SearchCount> CountOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    SearchCount count;
    const QJsonObject json = value.toObject();
    for (int i = 0; i < int(std::size(countKeys)); ++i) {
        const auto number = Number(json.value(QLatin1String(countKeys[i])), 0, mostEntries);
        if (!number)
            return std::nullopt;
        *CountField(count, i) = int(*number);
    }
    return count;
}

QJsonArray TalliesJson(const QList<SearchTally> &tallies)
{
    QJsonArray json;
    for (const SearchTally &tally : tallies)
        json.append(QJsonObject{{QStringLiteral("class"), tally.className},
                                {QStringLiteral("area"), tally.area},
                                {QStringLiteral("count"), CountJson(tally.count)}});
    return json;
}

// A missing or non-array value gives an empty list, which is accepted; an item without a valid
// count rejects the whole list.
std::optional<QList<SearchTally>> TalliesOf(const QJsonValue &value)
{
    QList<SearchTally> tallies;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject json = item.toObject();
        const std::optional<SearchCount> count = CountOf(json.value(QStringLiteral("count")));
        if (!count)
            return std::nullopt;
        tallies.append({json.value(QStringLiteral("class")).toString(), json.value(QStringLiteral("area")).toString(),
                        *count});
    }
    return tallies;
}

using Point = ProgressRecord::Point;

std::optional<Point> PointOf(const QJsonObject &json, const QList<int> &classes, const QStringList &areas,
                             qint64 mostLength)
{
    // An empty class or area list makes the range 0..-1, so no position can pass and the point is
    // rejected.
    const auto classIndex = Number(json.value(QStringLiteral("ctgrPos")), 0, classes.size() - 1);
    const auto areaPos = Number(json.value(QStringLiteral("areaPos")), 0, areas.size() - 1);
    const auto done = Number(json.value(QStringLiteral("entriesDone")), 0, mostEntries);
    const auto length = Number(json.value(QStringLiteral("fileLength")), 0, mostLength);
    if (!classIndex || !areaPos || !done || !length)
        return std::nullopt;
    // The search's starting length may not exceed the point's file length.
    const auto searchFrom = Number(json.value(QStringLiteral("searchFileLength")), 0, *length);
    const auto count = CountOf(json.value(QStringLiteral("count")));
    const auto notWhole = TalliesOf(json.value(QStringLiteral("searchesNotWhole")));
    if (!searchFrom || !count || !notWhole)
        return std::nullopt;
    // lastAddress is not checked; a missing one reads as empty text.
    return Point{{int(*classIndex), int(*areaPos), int(*done), json.value(QStringLiteral("lastAddress")).toString(), *count},
                 *length, *searchFrom, *notWhole};
}

QJsonObject PointJson(const Point &point)
{
    // The lengths go out as doubles; reading caps them at 2^50, which a double holds exactly.
    return {
        {QStringLiteral("ctgrPos"), point.position.classIndex},
        {QStringLiteral("areaPos"), point.position.areaPos},
        {QStringLiteral("entriesDone"), point.position.entriesDone},
        {QStringLiteral("lastAddress"), point.position.lastAddress},
        {QStringLiteral("count"), CountJson(point.position.count)},
        {QStringLiteral("fileLength"), double(point.fileLength)},
        {QStringLiteral("searchFileLength"), double(point.searchFileLength)},
        {QStringLiteral("searchesNotWhole"), TalliesJson(point.searchesNotWhole)},
    };
}

} // namespace

// The csvPath and the encoding are not part of the comparison.
bool ProgressRecord::sameConditions(const RunConditions &conditions) const
{
    return mode == conditions.mode && classList == conditions.classList && areaList == conditions.areaList
           && sortIndex == conditions.sortIndex && startEntry == conditions.startEntry;
}

RunConditions ProgressRecord::conditions() const
{
    RunConditions conditions;
    conditions.mode = mode;
    conditions.classList = classList;
    conditions.areaList = areaList;
    conditions.sortIndex = sortIndex;
    conditions.startEntry = startEntry;
    return conditions;
}

// The position, lengths, identity and digest stay at their defaults until the run records them.
ProgressRecord ProgressRecord::ofRun(const QString &csvPath, const RunConditions &conditions)
{
    ProgressRecord record;
    record.csvPath = csvPath;
    record.mode = conditions.mode;
    record.classList = conditions.classList;
    record.areaList = conditions.areaList;
    record.sortIndex = conditions.sortIndex;
    record.startEntry = conditions.startEntry;
    return record;
}

namespace {

std::optional<ProgressRecord> RecordOf(const QByteArray &bytes)
{
    // Text that is not a JSON object gives an empty object, which then fails the format check.
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    if (json.value(QStringLiteral("format")).toString() != formatName)
        return std::nullopt;

    ProgressRecord record;
    record.csvPath = json.value(QStringLiteral("csvPath")).toString();
    const auto mode = Number(json.value(QStringLiteral("mode")), 0, 1);
    const auto sort = Number(json.value(QStringLiteral("sort")), -1, 5);
    const QJsonValue classes = json.value(QStringLiteral("ctgrList"));
    const QJsonValue areas = json.value(QStringLiteral("areaList"));
    if (record.csvPath.isEmpty() || !mode || !sort || !classes.isArray() || !areas.isArray())
        return std::nullopt;
    for (const QJsonValue &value : classes.toArray()) {
        // Each class index must be a whole number from 0 to 2.
        const auto index = Number(value, 0, 2);
        if (!index)
            return std::nullopt;
        record.classList.append(int(*index));
    }
    for (const QJsonValue &value : areas.toArray()) {
        if (!value.isString())
            return std::nullopt;
        record.areaList.append(value.toString());
    }
    // The last point's file length is capped at 2^50.
    const std::optional<Point> at = PointOf(json, record.classList, record.areaList, qint64(1) << 50);
    if (!at)
        return std::nullopt;
    const std::optional<CsvEncoding> encoding = CsvEncodingNamed(json.value(QStringLiteral("encoding")).toString());
    const auto startEntry = Number(json.value(QStringLiteral("startEntry")), 0, 999999);
    if (!encoding || !startEntry)
        return std::nullopt;
    record.mode = *mode == 0 ? CsvMode::Lawyer : CsvMode::Corporation;
    record.encoding = *encoding;
    record.sortIndex = int(*sort);
    record.startEntry = int(*startEntry);
    record.position = at->position;
    record.fileLength = at->fileLength;
    record.searchFileLength = at->searchFileLength;
    record.searchesNotWhole = at->searchesNotWhole;
    // An unreadable or missing device or inode reads as 0 and does not reject the record.
    record.identity.device = json.value(QStringLiteral("device")).toString().toULongLong();
    record.identity.inode = json.value(QStringLiteral("inode")).toString().toULongLong();
    record.digest = QByteArray::fromHex(json.value(QStringLiteral("sha256")).toString().toLatin1());
    // The hex text must decode to exactly 32 bytes, the size of a SHA-256 digest.
    if (record.digest.size() != 32)
        return std::nullopt;
    const QJsonObject unread = json.value(QStringLiteral("unreadFrom")).toObject();
    // A missing or non-object unreadFrom gives an empty object and leaves the record without that
    // point.
    if (!unread.isEmpty()) {
        // Bounding it by the record's fileLength keeps the unread point from lying past the last
        // one.
        const std::optional<Point> from = PointOf(unread, record.classList, record.areaList, record.fileLength);
        if (!from)
            return std::nullopt;
        record.unreadFrom = from;
    }
    // A missing key reads as false, the way writing leaves it out.
    record.listChanged = json.value(QStringLiteral("listChanged")).toBool();
    return record;
}

} // namespace

RecordRead ReadRecordFile(const QString &path)
{
    // A record is small; anything much larger is not one.
    const PrivateRead read = ReadPrivateFile(path, 1024 * 1024);
    // A missing file is neither a record nor damage: both fields stay empty.
    if (read.fault == FileFault::Missing)
        return {};
    if (read.fault != FileFault::None)
        return {std::nullopt, FileFaultText(read)};
    std::optional<ProgressRecord> record = RecordOf(read.bytes);
    if (!record)
        return {std::nullopt, QStringLiteral("壊れています（途中で切れているか、空か、Lodorin の記録ではない内容です）")};
    // savedAt comes from the file's modification time and is never stored in the JSON.
    record->savedAt = read.modified;
    return {record, {}};
}

std::optional<ProgressRecord> ReadProgressRecord(const QString &path)
{
    return ReadRecordFile(path).record;
}

Saved WriteProgressRecord(const QString &path, const ProgressRecord &record)
{
    QJsonArray classes;
    for (int index : record.classList)
        classes.append(index);
    // The top object starts as the last point, and the keys below are added to it; the two sets of
    // keys do not overlap, so none is overwritten.
    QJsonObject json = PointJson(record.lastPoint());
    const QJsonObject rest{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("csvPath"), record.csvPath},
        {QStringLiteral("mode"), record.mode == CsvMode::Lawyer ? 0 : 1},
        {QStringLiteral("encoding"), CsvEncodingName(record.encoding)},
        {QStringLiteral("ctgrList"), classes},
        {QStringLiteral("areaList"), QJsonArray::fromStringList(record.areaList)},
        {QStringLiteral("sort"), record.sortIndex},
        {QStringLiteral("startEntry"), record.startEntry},
        // As text: a device or inode number may exceed what a JSON number holds exactly.
        {QStringLiteral("device"), QString::number(record.identity.device)},
        {QStringLiteral("inode"), QString::number(record.identity.inode)},
        {QStringLiteral("sha256"), QString::fromLatin1(record.digest.toHex())},
    };
    for (auto it = rest.begin(); it != rest.end(); ++it)
        json.insert(it.key(), it.value());
    // Written only when true; reading treats the missing key as false.
    if (record.listChanged)
        json.insert(QStringLiteral("listChanged"), true);
    if (record.unreadFrom)
        json.insert(QStringLiteral("unreadFrom"), PointJson(*record.unreadFrom));
    return ReplacePrivateFile(path, QJsonDocument(json).toJson());
}
