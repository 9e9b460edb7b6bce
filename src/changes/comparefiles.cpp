#include "comparefiles.h"

#include "changelist.h"
#include "collectionfile.h"
#include "messagetext.h"
#include "extraction/csvoutput.h"

#include <QFileInfo>
#include <QSaveFile>


namespace {

CompareFailure BadInput(const QString &message)
{
    return {CompareFailure::Kind::BadInput, message};
}

QString CategoryName(CsvMode mode)
{
    return mode == CsvMode::Lawyer ? QStringLiteral("弁護士") : QStringLiteral("法人");
}

QString RepeatNote(const Collection &collection)
{
    return Say(QStringLiteral("%1: 同じ内容の行が%2行重複していました（%3 など）。それぞれ最初の行で比較しました。"),
               collection.path, collection.repeatedLines, collection.firstRepeat);
}

} // namespace

CompareResult CompareFiles(const CompareRequest &request)
{
    if (SameFile(request.earlier, request.later)) {
        const QString names = request.earlier == request.later
                                  ? request.earlier
                                  : request.earlier + QStringLiteral(" と ") + request.later;
        return BadInput(Say(QStringLiteral("比較する2つのファイルが同じファイルです（%1）。"
                                           "別の時に取得した2つのファイルを指定してください。"),
                            names));
    }
    for (const QString &input : {request.earlier, request.later}) {
        if (SameFile(request.output, input))
            return CompareFailure{
                CompareFailure::Kind::OutputIsInput,
                Say(QStringLiteral("保存先の %1 は比較するファイル %2 と同じです。別の保存先を指定してください。"),
                    request.output, input)};
    }
    for (const ProgressRecord &record : request.interruptedRuns.all()) {
        for (const QString &input : {request.earlier, request.later}) {
            if (QFileInfo::exists(input) && SameFile(record.csvPath, input))
                return BadInput(Say(QStringLiteral("%1 は中断した取得のファイルで、まだすべての情報を取得していません。"
                                                   "取得していない情報が「%2」と出てしまうため、比較しませんでした。"
                                                   "続きから取得を終えてから比較してください。"),
                                    input, input == request.later ? QStringLiteral("抹消") : QStringLiteral("新規")));
        }
    }

    std::variant<Collection, QString> earlier = ReadCollection(request.earlier);
    if (const QString *problem = std::get_if<QString>(&earlier))
        return BadInput(*problem);
    std::variant<Collection, QString> later = ReadCollection(request.later);
    if (const QString *problem = std::get_if<QString>(&later))
        return BadInput(*problem);
    const Collection &before = std::get<Collection>(earlier);
    const Collection &after = std::get<Collection>(later);
    if (before.mode != after.mode)
        return BadInput(
            Say(QStringLiteral("%1 は%2の一覧、%3 は%4の一覧です。同じ種類の一覧どうしを比較してください。"),
                before.path, CategoryName(before.mode), after.path, CategoryName(after.mode)));

    const ChangeList list = CompareCollections(before, after);
    QSaveFile file(request.output);
    file.setDirectWriteFallback(false);
    const QByteArray bytes = ChangeListBytes(list, after.encoding, after.lineEnd);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return CompareFailure{
            CompareFailure::Kind::WriteFailed,
            Say(QStringLiteral("変更一覧を %1 に保存できませんでした（%2）。"), request.output, file.errorString())};

    CompareSuccess success;
    success.mode = after.mode;
    success.added = list.count(ChangeKind::Added);
    success.removed = list.count(ChangeKind::Removed);
    success.changed = list.count(ChangeKind::Changed);
    success.output = QFileInfo(request.output).absoluteFilePath();
    for (const Collection *collection : {&before, &after}) {
        if (collection->repeatedLines > 0)
            success.notes.append(RepeatNote(*collection));
    }
    return success;
}
