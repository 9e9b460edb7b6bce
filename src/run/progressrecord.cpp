#include "progressrecord.h"

#include "savewhole.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString formatName = QStringLiteral("lodorin-progress-1");

// A whole number in range, or nothing.
std::optional<qint64> Number(const QJsonValue &value, qint64 least, qint64 most)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < double(least) || number > double(most))
        return std::nullopt;
    return qint64(number);
}

} // namespace

bool ProgressRecord::sameConditions(const RunConditions &conditions) const
{
    return mode == conditions.mode && ctgrList == conditions.ctgrList && areaList == conditions.areaList
           && sortIndex == conditions.sortIndex && startEntry == conditions.startEntry;
}

RunConditions ProgressRecord::conditions() const
{
    RunConditions conditions;
    conditions.mode = mode;
    conditions.ctgrList = ctgrList;
    conditions.areaList = areaList;
    conditions.sortIndex = sortIndex;
    conditions.startEntry = startEntry;
    return conditions;
}

std::optional<ProgressRecord> ReadProgressRecord(const QString &path)
{
    QFile file(path);
    // A record is small; anything much larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    if (json.value(QStringLiteral("format")).toString() != formatName)
        return std::nullopt;

    ProgressRecord record;
    record.csvPath = json.value(QStringLiteral("csvPath")).toString();
    const auto mode = Number(json.value(QStringLiteral("mode")), 0, 1);
    const auto sort = Number(json.value(QStringLiteral("sort")), -1, 5);
    const auto ctgrPos = Number(json.value(QStringLiteral("ctgrPos")), 0, 2);
    const auto areaPos = Number(json.value(QStringLiteral("areaPos")), 0, 100000);
    const auto done = Number(json.value(QStringLiteral("entriesDone")), 0, 100000000);
    const auto length = Number(json.value(QStringLiteral("fileLength")), 0, qint64(1) << 50);
    const QJsonValue classes = json.value(QStringLiteral("ctgrList"));
    const QJsonValue areas = json.value(QStringLiteral("areaList"));
    if (record.csvPath.isEmpty() || !mode || !sort || !ctgrPos || !areaPos || !done || !length || !classes.isArray()
        || !areas.isArray())
        return std::nullopt;
    for (const QJsonValue &value : classes.toArray()) {
        const auto index = Number(value, 0, 2);
        if (!index)
            return std::nullopt;
        record.ctgrList.append(int(*index));
    }
    for (const QJsonValue &value : areas.toArray()) {
        if (!value.isString())
            return std::nullopt;
        record.areaList.append(value.toString());
    }
    if (*ctgrPos >= record.ctgrList.size() || *areaPos >= record.areaList.size())
        return std::nullopt;
    record.mode = *mode == 0 ? CsvMode::Lawyer : CsvMode::Corporation;
    // Records of earlier versions have none: their files are code page 932.
    const QJsonValue encoding = json.value(QStringLiteral("encoding"));
    const std::optional<CsvEncoding> named = CsvEncodingNamed(encoding.toString());
    if (!encoding.isUndefined() && !named)
        return std::nullopt;
    record.encoding = named.value_or(CsvEncoding::CodePage932);
    record.sortIndex = int(*sort);
    // Records of earlier versions have none: they began at the first entry.
    record.startEntry = int(Number(json.value(QStringLiteral("startEntry")), 0, 999999).value_or(0));
    record.position = {int(*ctgrPos), int(*areaPos), int(*done), json.value(QStringLiteral("lastAddress")).toString()};
    record.fileLength = *length;
    record.identity.device = json.value(QStringLiteral("device")).toString().toULongLong();
    record.identity.inode = json.value(QStringLiteral("inode")).toString().toULongLong();
    record.digest = QByteArray::fromHex(json.value(QStringLiteral("sha256")).toString().toLatin1());
    const QJsonObject unread = json.value(QStringLiteral("unreadFrom")).toObject();
    if (!unread.isEmpty()) {
        const auto unreadCtgr = Number(unread.value(QStringLiteral("ctgrPos")), 0, record.ctgrList.size() - 1);
        const auto unreadArea = Number(unread.value(QStringLiteral("areaPos")), 0, record.areaList.size() - 1);
        const auto unreadDone = Number(unread.value(QStringLiteral("entriesDone")), 0, 100000000);
        const auto unreadLength = Number(unread.value(QStringLiteral("fileLength")), 0, record.fileLength);
        if (!unreadCtgr || !unreadArea || !unreadDone || !unreadLength)
            return std::nullopt;
        record.unreadFrom = ProgressRecord::Unread{
            {int(*unreadCtgr), int(*unreadArea), int(*unreadDone), unread.value(QStringLiteral("lastAddress")).toString()},
            *unreadLength};
    }
    record.listChanged = json.value(QStringLiteral("listChanged")).toBool();
    record.savedAt = QFileInfo(file).lastModified();
    return record;
}

Saved WriteProgressRecord(const QString &path, const ProgressRecord &record)
{
    QJsonArray classes;
    for (int index : record.ctgrList)
        classes.append(index);
    QJsonObject json{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("csvPath"), record.csvPath},
        {QStringLiteral("mode"), record.mode == CsvMode::Lawyer ? 0 : 1},
        {QStringLiteral("encoding"), CsvEncodingName(record.encoding)},
        {QStringLiteral("ctgrList"), classes},
        {QStringLiteral("areaList"), QJsonArray::fromStringList(record.areaList)},
        {QStringLiteral("sort"), record.sortIndex},
        {QStringLiteral("startEntry"), record.startEntry},
        {QStringLiteral("ctgrPos"), record.position.ctgrPos},
        {QStringLiteral("areaPos"), record.position.areaPos},
        {QStringLiteral("entriesDone"), record.position.entriesDone},
        {QStringLiteral("lastAddress"), record.position.lastAddress},
        {QStringLiteral("fileLength"), double(record.fileLength)},
        // As text: a device or inode number may exceed what a JSON number holds exactly.
        {QStringLiteral("device"), QString::number(record.identity.device)},
        {QStringLiteral("inode"), QString::number(record.identity.inode)},
        {QStringLiteral("sha256"), QString::fromLatin1(record.digest.toHex())},
    };
    if (record.listChanged)
        json.insert(QStringLiteral("listChanged"), true);
    if (const std::optional<ProgressRecord::Unread> &unread = record.unreadFrom) {
        json.insert(QStringLiteral("unreadFrom"), QJsonObject{
                                                      {QStringLiteral("ctgrPos"), unread->position.ctgrPos},
                                                      {QStringLiteral("areaPos"), unread->position.areaPos},
                                                      {QStringLiteral("entriesDone"), unread->position.entriesDone},
                                                      {QStringLiteral("lastAddress"), unread->position.lastAddress},
                                                      {QStringLiteral("fileLength"), double(unread->fileLength)},
                                                  });
    }
    return SaveWhole(path, QJsonDocument(json).toJson());
}
