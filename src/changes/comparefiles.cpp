#include "comparefiles.h"

#include "changelist.h"
#include "collectionfile.h"
#include "messagetext.h"
#include "extraction/csvoutput.h"
#include "platform/systemerror.h"

#include <QFileInfo>
#include <QSaveFile>

#include <optional>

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

// A link to nowhere takes the name as much as a file does.
bool Taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Why the change list may not go to request.output whatever the user says;
// none when it may.
std::optional<CompareFailure> OutputRefusal(const CompareRequest &request)
{
    for (const QString &input : {request.earlier, request.later}) {
        if (SameFile(request.output, input))
            return CompareFailure{
                CompareFailure::Kind::OutputIsInput,
                Say(QStringLiteral("保存先の %1 は比較するファイル %2 と同じです。別の保存先を指定してください。"),
                    request.output, input)};
    }
    if (request.output.endsWith(u'/') || QFileInfo(request.output).isDir())
        return CompareFailure{
            CompareFailure::Kind::OutputIsFolder,
            Say(QStringLiteral("保存先の %1 はフォルダーです。変更一覧を保存する CSV ファイルの名前を指定してください。"),
                request.output)};
    // Whether or not the file is still there: a list in its place would keep the run from being continued.
    for (const ProgressRecord &record : request.interruptedRuns.all()) {
        if (SameFile(record.csvPath, request.output))
            return CompareFailure{CompareFailure::Kind::OutputOfInterruptedRun,
                                  Say(QStringLiteral("保存先の %1 は中断した取得のファイルのため、置き換えられません"
                                                     "（変更一覧で置き換えると、続きから取得できなくなります）。"
                                                     "別の保存先を指定してください。"),
                                      request.output)};
    }
    return std::nullopt;
}

// The whole list or nothing: written beside path and renamed over it, so a
// full disk or a kill leaves an earlier file as it was. Empty when written,
// else why not in the user's words.
QString WriteWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Never written in place, where a failure would leave half a list.
    file.setDirectWriteFallback(false);
    // Unbuffered: each write reaches the system, and a refusal comes with its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FileErrorText(file);
    // Qt counts a write the system cut short as done; the rest, written
    // again, meets the refusal itself.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return FileErrorText(file);
        done += written;
    }
    if (!file.commit())
        return FileErrorText(file);
    return {};
}

} // namespace

QString CompareSuccess::counts() const
{
    return Say(QStringLiteral("新規 %1件、抹消 %2件、変更 %3件"), added, removed, changed);
}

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
    if (std::optional<CompareFailure> refusal = OutputRefusal(request))
        return *refusal;
    for (const ProgressRecord &record : request.interruptedRuns.all()) {
        for (const QString &input : {request.earlier, request.later}) {
            if (QFileInfo::exists(input) && SameFile(record.csvPath, input))
                return BadInput(Say(QStringLiteral("%1 は中断した取得のファイルで、まだすべての情報を取得していません。"
                                                   "取得していない情報が「%2」と出てしまうため、比較しませんでした。"
                                                   "続きから取得を終えてから比較してください。"),
                                    input, input == request.later ? QStringLiteral("抹消") : QStringLiteral("新規")));
        }
    }
    // Last of the checks, before anything is read: a window asks the user and
    // calls again, and every other refusal has been said by then. The words
    // are the command line's; a window asks instead of showing them.
    if (!request.replace && Taken(request.output))
        return CompareFailure{CompareFailure::Kind::OutputExists,
                              Say(QStringLiteral("%1 は既にあります。置き換えるには --force を付けて実行してください。"),
                                  request.output)};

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
    // A later file read without its mark gets a list with it, as every UTF-8
    // file Lodorin writes: a spreadsheet takes a CSV file without the mark
    // for code page 932 and would show the list garbled.
    const QByteArray bytes = ChangeListBytes(list, after.encoding, after.lineEnd);
    if (const QString problem = WriteWhole(request.output, bytes); !problem.isEmpty())
        return CompareFailure{CompareFailure::Kind::WriteFailed,
                              Say(QStringLiteral("変更一覧を %1 に保存できませんでした（%2）。"), request.output, problem)};

    CompareSuccess success;
    success.mode = after.mode;
    success.added = list.count(ChangeKind::Added);
    success.removed = list.count(ChangeKind::Removed);
    success.changed = list.count(ChangeKind::Changed);
    success.output = QFileInfo(request.output).absoluteFilePath();
    for (const Collection *collection : {&before, &after}) {
        if (collection->withoutMark)
            success.notes.append(Say(QStringLiteral("%1 は BOM のない UTF-8 として読みました。"), collection->path));
        if (collection->repeatedLines > 0)
            success.notes.append(RepeatNote(*collection));
    }
    return success;
}
