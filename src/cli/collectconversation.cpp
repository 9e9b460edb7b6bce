/*
 * Turns a finished run into what the terminal and the desktop show, and into the process exit
 * code. endLines builds the lines from a RunReport and an optional RunChanges: the window's
 * notice, advice after an access check, then one end line that grows a clause for each case that
 * applies. notice reuses that end line under a headline, so endLines runs first. newRunInstead
 * explains a --resume that starts afresh, and exitCode maps the run's outcome to a CollectExit.
 */
#include "cli/collectconversation.h"

#include "messages/changetexts.h"
#include "messages/runtexts.h"

#include <QFileInfo>

namespace CollectConversation {

// The parameter is a copy, so replacing each newline with a space leaves the caller's text
// unchanged and keeps a multi-line window text on one terminal line.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

QStringList endLines(const RunReport &report, const std::optional<RunChanges> &changes)
{
    QStringList lines;
    if (const QString notice = RunTexts::ending(report); !notice.isEmpty())
        lines << oneLine(notice);
    if (report.outcome == RunOutcome::Challenge)
        lines << QStringLiteral("Lodorin のウィンドウを開き、右クリックメニューの「アクセス制限確認(D)」で確認を通過してから、"
                                "--continue を付けて続きから取得してください。");
    // The path is made absolute so the user can find the file whatever folder the command ran
    // from.
    QString endLine = QStringLiteral("%1: %2行, 読み込めなかったページ %3件, %4")
                          .arg(RunTexts::endingName(report))
                          .arg(report.linesWritten)
                          .arg(report.unreadPages)
                          .arg(QFileInfo(report.path).absoluteFilePath());
    // Where the pages not read are named, and how they are read after all.
    if (report.outcome == RunOutcome::Completed && report.unreadPages > 0) {
        // A failure to save the unread list takes precedence: its path is given with the error,
        // and the path alone only when there was no error.
        if (!report.unreadListError.isEmpty())
            endLine += QStringLiteral(", そのアドレスを %1 に保存できませんでした（%2）").arg(report.unreadListPath, report.unreadListError);
        else if (!report.unreadListPath.isEmpty())
            endLine += QStringLiteral(", そのアドレスは %1 にあります").arg(report.unreadListPath);
        if (report.recordKept)
            endLine += QStringLiteral(", --continue を付けて同じ条件で実行すると読み込めなかったページから読み直します");
    }
    // Search by search, what the window's end message names the first few of.
    if (!report.countsAgree()) {
        QStringList searches;
        for (const SearchTally &tally : report.searchesNotWhole)
            searches << RunTexts::searchCount(tally);
        endLine += QStringLiteral(", 一覧の件数と取得した件数が合わない検索（取得漏れがあるかもしれません）: ")
                   + searches.join(QStringLiteral("; "));
    }
    // What the window's end message says of a list that changed while the run was away.
    if (report.listChanged)
        endLine += QStringLiteral(", 中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません");
    // The access check has said so on its own line, a completed run above.
    if (report.recordKept && report.outcome != RunOutcome::Completed && report.outcome != RunOutcome::Challenge)
        endLine += QStringLiteral(", --continue を付けて同じ条件で実行すると続きから取得します");
    // The change list's notes become lines of their own ahead of the end line, because the end
    // line is appended last at the return.
    if (changes) {
        lines << changes->written.notes;
        endLine += QStringLiteral(", ") + oneLine(ChangeTexts::ofRun(*changes, report));
    }
    return lines << endLine;
}

std::pair<QString, QString> notice(const RunReport &report, const QString &endLine)
{
    QString headline = RunTexts::endingHeadline(report);
    // Only a completed run that wrote lines gets the whole or not-whole headline; a completed run
    // with zero lines keeps the RunTexts headline, and an empty headline falls back to the
    // interrupted one.
    if (report.outcome == RunOutcome::Completed && report.linesWritten > 0)
        headline = report.whole() ? QStringLiteral("取得処理が完了しました。")
                                  : QStringLiteral("取得処理は最後まで進みましたが、ファイルは完全ではありません。");
    else if (headline.isEmpty())
        headline = QStringLiteral("取得処理を中断しました。");
    return {headline, endLine};
}

QString newRunInstead(const StartDecision &decision)
{
    // Empty when no run was left or when it is continued; only refusals named below have a text.
    if (!decision.interrupted || decision.continues)
        return {};
    switch (decision.notContinued) {
    case StartRefusal::NotTheInterruptedFile:
        return QStringLiteral("中断した取得のファイルは --output と別のファイルです。");
    case StartRefusal::OtherEncoding:
        return QStringLiteral("中断した取得のファイルは --encoding と別の文字コードです。");
    case StartRefusal::RecordOld:
        return QStringLiteral("中断した取得の記録は%1日以上前のもので、前回の取得のものです。").arg(ProgressRecords::OldAfterDays);
    // Any other refusal gives an empty text.
    default:
        return {};
    }
}

CollectExit exitCode(const RunReport &report)
{
    switch (report.outcome) {
    case RunOutcome::Completed:
        // Unread pages come before the list checks: a completed run with 3 unread pages and a
        // changed list gives ExitPagesUnread (11), not 12.
        if (report.unreadPages > 0)
            return ExitPagesUnread;
        return report.listChanged || !report.countsAgree() ? ExitListChanged : ExitCompleted;
    case RunOutcome::Cancelled:
    case RunOutcome::Closing:
        return ExitStopped;
    case RunOutcome::NoResponse:
        return ExitNoResponse;
    case RunOutcome::WriteFailed:
        return ExitWriteFailed;
    case RunOutcome::Challenge:
        return ExitChallenge;
    case RunOutcome::ListNotFollowed:
        return ExitListNotFollowed;
    case RunOutcome::AskedToWait:
        return ExitAskedToWait;
    }
    // An outcome not named in the switch ends as ExitFailed.
    return ExitFailed;
}

} // namespace CollectConversation
