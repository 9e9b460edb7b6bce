/*
 * Builds the Japanese texts for a collection run: its ending name and closing message, per-search
 * counts, live status and progress, and the messages for a refused or failed start, an interrupted
 * run, and a record that could not be written or read. Each function formats the struct fields it
 * is given and keeps no state. ending and endingHeadline both go through EndingOf, so the headline
 * matches the full message, and endNotes and lastFailure supply the detail lines after it.
 */
#include "messages/runtexts.h"

#include <QFileInfo>
#include <QLocale>

namespace RunTexts {

QString endingName(const RunReport &report)
{
    switch (report.outcome) {
    case RunOutcome::Completed:
        // A completed run is named complete only when countsAgree holds; otherwise it is named as
        // ending with a count mismatch.
        return report.countsAgree() ? QStringLiteral("完了") : QStringLiteral("件数不一致で終了");
    case RunOutcome::Cancelled:
    // A closing run is named the same as a cancelled one.
    case RunOutcome::Closing:
        return QStringLiteral("中断");
    case RunOutcome::NoResponse:
        return QStringLiteral("応答なしで中断");
    case RunOutcome::WriteFailed:
        return QStringLiteral("書き込み失敗で中断");
    case RunOutcome::Challenge:
        return QStringLiteral("アクセス制限で中断");
    case RunOutcome::ListNotFollowed:
        return QStringLiteral("一覧をたどれずに終了");
    case RunOutcome::AskedToWait:
        return QStringLiteral("サイトの指示で中断");
    }
    return {};
}

QString searchCount(const SearchTally &tally)
{
    const SearchCount &count = tally.count;
    QString text = QStringLiteral("%1・%2: 一覧 %3件、取得 %4件").arg(tally.area, tally.className).arg(count.hits).arg(count.written);
    // Each extra figure is added only when above zero, so a clean search shows just the area,
    // class, list count and written count.
    if (count.unread > 0)
        text += QStringLiteral("、読み込めなかったページ %1件").arg(count.unread);
    if (count.passedOver > 0)
        text += QStringLiteral("、開始位置より前 %1件").arg(count.passedOver);
    if (count.seenTwice > 0)
        text += QStringLiteral("、重複 %1件").arg(count.seenTwice);
    if (count.hitsLater > 0)
        text += QStringLiteral("、一覧の件数が途中で%1件に変化").arg(count.hitsLater);
    return text;
}

QString status(const RunStatus &status)
{
    if (status.waitSeconds > 0)
        return QStringLiteral("サイトの指示で待機中（あと約%1分）").arg((status.waitSeconds + 59) / 60);
    return status.className + QStringLiteral(" - ") + status.area + QStringLiteral(" : ")
           + QString::number(status.entriesDone) + QLatin1Char('/') + QString::number(status.hitCount)
           + QStringLiteral("件 取得中...");
}

QString progress(const RunProgress &progress)
{
    // Until a search has a class name, and while no wait is set, progress says that the search is
    // starting.
    if (progress.status.className.isEmpty() && progress.status.waitSeconds == 0)
        return QStringLiteral("検索を始めています");
    const QString text = status(progress.status);
    // The search-number prefix appears only when more than one combination is run.
    if (progress.combinations <= 1)
        return text;
    return QStringLiteral("検索 %1/%2・").arg(progress.combination).arg(progress.combinations) + text;
}

QString alreadyRunning(const HolderAnswer &holder, bool window)
{
    QString text = QStringLiteral("Lodorin が既に実行中です");
    if (holder.kind == HolderKind::Window)
        text += QStringLiteral("（ウィンドウ）");
    text += QStringLiteral("。");
    if (holder.kind == HolderKind::Collect)
        text += QStringLiteral("\nlodorin collect が次のファイルに取得しています: ") + holder.output + u'\n'
                + holder.progress + u'\n';
    // A window blocked by a collect run is told it can open once that collection ends; every other
    // case is told to run again afterwards.
    return text + (window && holder.kind == HolderKind::Collect ? QStringLiteral("取得が終わると、ウィンドウを開けるようになります。")
                                                                : QStringLiteral("終わってから実行してください。"));
}

QString timeLeft(const RunStatus &status)
{
    // Each entry still to read is taken as one second. For example, 5000 hits with 1234 done gives
    // 3766 seconds, shown as 1 hour 2 minutes; under an hour, the time is rounded up to minutes
    // with a minimum of 1.
    const qint64 seconds = qMax(0, status.hitCount - status.entriesDone);
    if (seconds >= 3600)
        return QStringLiteral("残り約%1時間%2分").arg(seconds / 3600).arg(seconds % 3600 / 60);
    return QStringLiteral("残り約%1分").arg(qMax<qint64>(1, (seconds + 59) / 60));
}

QString startProblem(StartProblem problem, const QString &path, const QString &reason)
{
    switch (problem) {
    case StartProblem::None:
        return {};
    case StartProblem::FileInUse:
        // The reason is added after a colon only when one is given.
        return QStringLiteral("選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。\n") + path
               + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    case StartProblem::FileIsFolder:
        return QStringLiteral("指定された保存先はフォルダーのため、ファイルとして保存できません。\n") + path;
    case StartProblem::FileNotCreated:
        return QStringLiteral("ファイルを作成できませんでした。\n") + path
               + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    case StartProblem::InterruptedFileGone:
        return QStringLiteral("前回のファイルが見つからないか、記録より短くなっているため、続きから取得できません。\n") + path;
    case StartProblem::InterruptedFileReplaced:
        return QStringLiteral("前回のファイルの場所に別のファイルかリンクがあるため、続きから取得できません。"
                              "ファイルはそのままにします。\n")
               + path;
    case StartProblem::InterruptedFileChanged:
        return QStringLiteral("前回のファイルが中断の後に変更されているため、続きから取得できません。"
                              "ファイルはそのままにします。\n")
               + path;
    case StartProblem::InterruptedFileReadOnly:
        return QStringLiteral("前回のファイルが読み取り専用になっているため、続きから取得できません。"
                              "ファイルはそのままにします。\n")
               + path;
    case StartProblem::InterruptedFileUnopened:
        return QStringLiteral("前回のファイルを開けないため、続きから取得できません。\n") + path + QStringLiteral(": ") + reason;
    }
    return {};
}

QString refusal(const StartDecision &decision)
{
    switch (decision.refusal) {
    case StartRefusal::NoClass:
        return QStringLiteral("情報取得の弁護士・法人区分は1つ以上を指定してください。");
    case StartRefusal::NoArea:
        return QStringLiteral("地域は1つ以上を指定してください。");
    case StartRefusal::RecordDamaged:
        return recordDamaged(*decision.damaged);
    // Any other refusal has no text of its own and gives an empty string.
    default:
        return {};
    }
}

QString whereLeft(const InterruptedRun &interrupted, const QString &fileName, bool withDate)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString text = fileName;
    // The line count appears only when it is not negative, with locale digit grouping such as
    // 12,345.
    if (interrupted.linesRecorded >= 0)
        text += QStringLiteral("、%1行まで取得済み").arg(japanese.toString(interrupted.linesRecorded));
    if (withDate && interrupted.record.savedAt.isValid())
        text += QStringLiteral("、%1 に中断").arg(interrupted.record.savedAt.toString(QStringLiteral("yyyy年M月d日 HH:mm")));
    return QStringLiteral("（") + text + QStringLiteral("）");
}

QString continueQuestion(const InterruptedRun &interrupted)
{
    // An old record adds the interruption date and a warning that the site's list may have changed
    // since then.
    const bool old = interrupted.old;
    QString text = QStringLiteral("前回の取得処理は途中で終了しています。\n")
                   + whereLeft(interrupted, QFileInfo(interrupted.record.csvPath).fileName(), old);
    if (old)
        text += QStringLiteral("\nこの記録は%1日以上前のもので、その後にサイトの一覧が変わっているかもしれません。")
                    .arg(ProgressRecords::OldAfterDays);
    return text + QStringLiteral("\n続きから取得しますか？");
}

QString recordNotWritten(const QString &path, const QString &reason)
{
    return QStringLiteral("取得の記録を保存できませんでした。取得は続けますが、中断すると続きから取得できません。\n") + path
           + QStringLiteral(": ") + reason;
}

QString recordDamaged(const DamagedRecord &damaged)
{
    return QStringLiteral("この条件で中断した取得の記録 %1 は%2。\n"
                          "記録として読めないため、続きからの取得も新しい取得も始めません。記録はそのままにしてあります。\n"
                          "中身を確かめ、要らなければ削除してから、もう一度実行してください。")
        .arg(damaged.path, damaged.damage);
}

QString endNotes(const RunReport &report)
{
    QString notes;
    if (report.unreadPages > 0)
        notes += QStringLiteral("\n読み込めなかったページが%1件あります。").arg(report.unreadPages);
    // When the list of unread addresses was saved, the note says where it is; when saving failed,
    // the note gives the path and the error.
    if (!report.unreadListPath.isEmpty() && report.unreadListError.isEmpty())
        notes += QStringLiteral("\nそのアドレスは %1 にあります。同じ条件で続きから取得すると、そのページから読み直します。")
                     .arg(report.unreadListPath);
    else if (!report.unreadListPath.isEmpty())
        notes += QStringLiteral("\nそのアドレスを %1 に保存できませんでした（%2）。同じ条件で続きから取得すると、そのページから読み直します。")
                     .arg(report.unreadListPath, report.unreadListError);
    if (!report.countsAgree()) {
        notes += QStringLiteral("\n一覧の件数と取得した件数が合わない検索があります。取得漏れがあるかもしれません。");
        // A message box holds a few; the command line's end line names them all.
        constexpr int shown = 10;
        // At most ten searches are listed. With 13 mismatched searches, ten lines follow and then
        // one line counting the other 3.
        for (const SearchTally &tally : report.searchesNotWhole.first(qMin(shown, report.searchesNotWhole.size())))
            notes += u'\n' + searchCount(tally);
        if (report.searchesNotWhole.size() > shown)
            notes += QStringLiteral("\nほか%1件の検索").arg(report.searchesNotWhole.size() - shown);
    }
    if (report.listChanged)
        notes += QStringLiteral("\n中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません。");
    return notes;
}

QString failureCause(int status, bool timedOut)
{
    // A timeout takes precedence over any status, and a positive status is shown as its HTTP code.
    if (timedOut)
        return QStringLiteral("時間内に応答がありませんでした");
    if (status > 0)
        return QStringLiteral("HTTP %1").arg(status);
    if (status == Browser::RefusedAddressStatus)
        return QStringLiteral("サイトの外へ移ろうとしました");
    if (status == Browser::TooManyHopsStatus)
        return QStringLiteral("転送が多すぎます");
    // After the two browser constants are checked, every code from -200 down to -299 reads as a
    // certificate problem.
    if (status <= -200 && status > -300)
        return QStringLiteral("証明書に問題があります");
    switch (status) {
    case -102:
        return QStringLiteral("接続を拒否されました");
    case -105:
    case -137:
        return QStringLiteral("サーバーが見つかりません");
    case -106:
        return QStringLiteral("ネットワークにつながっていません");
    case -109:
        return QStringLiteral("サーバーに届きません");
    case -7:
    case -118:
        return QStringLiteral("接続がタイムアウトしました");
    case -100:
    case -101:
        return QStringLiteral("接続が切れました");
    case -324:
        return QStringLiteral("応答が空でした");
    // Any other code that is not positive, 0 included, is shown with its number.
    default:
        return QStringLiteral("ネットワークのエラー（%1）").arg(status);
    }
}

namespace {

// What happened to the last page that failed: "（https://…: HTTP 503）".
QString lastFailure(const PageFailure &page)
{
    // A record with no address, no timeout and status 0 counts as no failure and gives no line.
    if (page.address.isEmpty() && !page.timedOut && page.status == 0)
        return {};
    return QStringLiteral("\n最後に読めなかったページ: %1（%2）").arg(page.address, failureCause(page.status, page.timedOut));
}

struct Ending
{
    QString headline; // a line of its own
    QString rest;     // the lines after it, each after a line break
};

Ending EndingOf(const RunReport &report)
{
    const QString kept = QStringLiteral("\n取得済みの情報はファイルに保存されています。");
    switch (report.outcome) {
    case RunOutcome::Completed:
        // A completed run that wrote lines gets no closing message. One that wrote none says
        // nothing was found, followed by the end notes.
        if (report.linesWritten > 0)
            return {};
        return {QStringLiteral("該当する弁護士情報は見つかりませんでした。"), endNotes(report)};
    case RunOutcome::ListNotFollowed:
        return {QStringLiteral("検索結果の一覧を最後までたどれなかったため、取得できなかった情報があります。"),
                endNotes(report) + kept};
    case RunOutcome::Challenge:
        // A challenge gives neither end notes nor the note that results were kept.
        return {QStringLiteral("サイトへのアクセスができませんでした。"), QStringLiteral("\nしばらく時間を置いてから再度実行してください。")};
    case RunOutcome::NoResponse:
        return {QStringLiteral("サイトから応答がないため処理を中断しました。"), lastFailure(report.lastFailure) + kept};
    case RunOutcome::AskedToWait:
        return {QStringLiteral("サイトから、しばらく時間を置くよう求められたため処理を中断しました。"),
                QStringLiteral("\n%1 以降に、同じ条件で続きから取得してください。")
                        .arg(report.resumeAfter.toString(QStringLiteral("yyyy年M月d日 HH:mm")))
                    + kept};
    case RunOutcome::WriteFailed:
        // A write failure names the file and the reason, without the note that results were kept.
        return {QStringLiteral("ファイルへの書き込みに失敗したため処理を中断しました。"),
                u'\n' + report.path + (report.errorReason.isEmpty() ? QString() : QStringLiteral(": ") + report.errorReason)};
    case RunOutcome::Cancelled:
    case RunOutcome::Closing:
        // A cancelled or closing run gets an empty message.
        return {};
    }
    return {};
}

} // namespace

QString ending(const RunReport &report)
{
    const Ending parts = EndingOf(report);
    return parts.headline + parts.rest;
}

QString endingHeadline(const RunReport &report)
{
    // Makes the same choice as ending, without the lines after the headline.
    return EndingOf(report).headline;
}

} // namespace RunTexts
