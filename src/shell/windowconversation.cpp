#include "shell/windowconversation.h"

#include "messages/changetexts.h"
#include "messages/runtexts.h"
#include "shell/runwindow.h"
#include "shell/userdialogs.h"

#include <QFileInfo>
#include <QLocale>

namespace {

QString Count(qint64 number)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(number);
}

QString OutcomeStatus(const RunReport &report)
{
    return QStringLiteral("%1: %2行, 読み込めなかったページ %3件")
        .arg(RunTexts::endingName(report), Count(report.linesWritten), Count(report.unreadPages));
}

// What the file holds, for every end message.
QString SavedNote(const RunReport &report)
{
    return QStringLiteral("\n保存先: %1（%2行）").arg(report.path, Count(report.linesWritten));
}

// Where the run left its record, how it goes on.
QString ContinueWay(const RunReport &report)
{
    return report.recordKept ? QStringLiteral("\n同じ条件のまま「取得」を押すと、続きから取得できます。") : QString();
}
// After a whole run, the change list against the previous collection, when there is one.
QString ChangesNote(const RunReport &report, const ProgressRecords &records)
{
    const RunChanges changes = ChangesAfterRun(report, {}, records, false);
    if (changes.kind != RunChanges::Kind::Written && changes.kind != RunChanges::Kind::Failed)
        return {};
    return u'\n' + ChangeTexts::ofRun(changes, report);
}

const QString accessCheckWay =
    QStringLiteral("\n右クリックメニュー（またはメニューキー）の「アクセス制限確認(D)」で確認を済ませてから、"
                   "同じ条件のまま「取得」を押すと、続きから取得できます。");

} // namespace

WindowConversation::WindowConversation(AcquisitionRun &run, RunWindow &window, UserDialogs &dialogs, QObject *parent)
    : QObject(parent)
    , run(run)
    , window(window)
    , dialogs(dialogs)
{
    connect(&run, &AcquisitionRun::started, this, &WindowConversation::started);
    connect(&run, &AcquisitionRun::advanced, this, &WindowConversation::advanced);
    connect(&run, &AcquisitionRun::finished, this, &WindowConversation::ended);
    connect(&run, &AcquisitionRun::recordNotWritten, this, [this](const QString &path, const QString &reason) {
        this->dialogs.tell(RunTexts::recordNotWritten(path, reason), "Error");
    });
}

void WindowConversation::start(const RunRequest &request)
{
    if (run.isRunning())
        return;
    const StartDecision decision = run.decide(request);
    if (!decision.mayStart()) {
        dialogs.tell(RunTexts::refusal(decision), "Error");
        return;
    }
    mode = request.mode;
    if (decision.interrupted && continueInterrupted(request, *decision.interrupted))
        return;
    // A file that cannot be written is no end: the save dialog comes again at it.
    QString offered = DefaultCsvFileName(request.mode, request.areaPrefix);
    RunRequest chosenFile = request;
    for (;;) {
        const SaveChoice chosen = dialogs.saveFileName(offered, chosenFile.encoding);
        if (chosen.path.isEmpty())
            return;
        chosenFile.encoding = chosen.encoding;
        emit fileTypeChosen(chosen.encoding);
        // The save dialog has asked before an existing file is replaced.
        const StartProblem problem = run.startNew(chosenFile, chosen.path);
        if (problem == StartProblem::None)
            return;
        dialogs.tell(fileProblem(problem), "Error");
        offered = run.csvPath();
    }
}

QString WindowConversation::fileProblem(StartProblem problem) const
{
    return RunTexts::startProblem(problem, run.csvPath(), run.fileError())
           + QStringLiteral("\n別のファイル名か保存先を指定してください。");
}

// With the user's consent, the interrupted run of the same conditions goes on
// in its own file. False when the user wants a new run, or it cannot go on.
bool WindowConversation::continueInterrupted(const RunRequest &request, const InterruptedRun &interrupted)
{
    // A record from an earlier collection is not used unasked: the question
    // says when it was left, and a stray Enter starts anew.
    if (!dialogs.ask(RunTexts::continueQuestion(interrupted), "取得再開", interrupted.old))
        return false;
    const StartProblem problem = run.continueInterrupted(request);
    if (problem == StartProblem::None)
        return true;
    // The file chosen next is the user's: the one left behind is not touched.
    dialogs.tell(RunTexts::startProblem(problem, interrupted.record.csvPath, run.fileError()) + "\n新しく取得します。",
                 "取得再開");
    return false;
}

void WindowConversation::cancel()
{
    // A stray Enter must not end hours of work: いいえ is the default.
    if (!dialogs.ask("取得処理を終了します。\nよろしいですか？", "終了確認", true))
        return;
    if (run.isRunning() && !stopping) {
        stopping = true;
        window.showStatus(QStringLiteral("取得処理を中断しています。しばらくお待ちください。"));
    }
    run.stop();
}

void WindowConversation::started(const RunProgress &progress)
{
    combinations = progress.combinations;
    shownValue = -1;
    shownTimeLeft.clear();
    stopping = false;
    window.showRunning("ページ情報を取得中です。しばらくお待ちください。");
    showAdvance(progress);
}

void WindowConversation::advanced(const RunProgress &progress)
{
    showAdvance(progress);
    // Once a stop is confirmed the status says so until the run ends.
    if (!stopping && !progress.status.className.isEmpty())
        window.showStatus(RunTexts::status(progress.status));
}

// The bar advances by the combinations done and the share of this one's hits
// already read, so it moves through a list of thousands too.
void WindowConversation::showAdvance(const RunProgress &progress)
{
    const RunStatus &status = progress.status;
    const int maximum = progress.combinations * ProgressSteps;
    const int within = status.hitCount > 0
                           ? int(qint64(ProgressSteps) * qBound(0, status.entriesDone, status.hitCount) / status.hitCount)
                           : 0;
    const int value = qBound(0, (progress.combination - 1) * ProgressSteps + within, maximum);
    if (value != shownValue) {
        shownValue = value;
        window.showProgress(value, maximum);
    }

    QString timeLeft;
    if (progress.combinations > 1)
        timeLeft = QStringLiteral("検索 %1/%2").arg(progress.combination).arg(progress.combinations);
    if (status.hitCount > 0) {
        const QString left = RunTexts::timeLeft(status);
        timeLeft = timeLeft.isEmpty() ? left : timeLeft + QStringLiteral("・この検索の") + left;
    }
    if (timeLeft != shownTimeLeft) {
        shownTimeLeft = timeLeft;
        window.showTimeLeft(timeLeft);
    }
}

void WindowConversation::callAttention(const QString &summary, const RunReport &report)
{
    window.flash();
    window.notify(summary, OutcomeStatus(report) + u'\n' + report.path);
}

void WindowConversation::ended(const RunReport &report)
{
    // A question about stopping the run, left open, has nothing left to stop.
    dialogs.withdrawQuestions();
    window.restoreCursor();
    if (report.outcome == RunOutcome::Closing)
        return; // the window is closing: it saves the conditions and the program ends
    // Full only when the run is: an end for a failure leaves the bar where the run stopped.
    if (report.outcome == RunOutcome::Completed)
        window.showProgress(combinations * ProgressSteps, combinations * ProgressSteps);
    window.showTimeLeft(QString());
    window.showStatus(OutcomeStatus(report));

    const QString saved = SavedNote(report);
    const QString notice = RunTexts::ending(report);
    switch (report.outcome) {
    case RunOutcome::Completed:
        window.beep();
        if (report.linesWritten > 0) {
            const QString subject = mode == CsvMode::Corporation ? QStringLiteral("法人情報") : QStringLiteral("弁護士情報");
            const QString done = subject
                                 + (report.countsAgree() ? QStringLiteral("の取得処理が完了しました。")
                                                         : QStringLiteral("の取得処理は最後まで進みましたが、ファイルは完全ではありません。"));
            callAttention(done, report);
            if (dialogs.ask(done + RunTexts::endNotes(report) + saved + ChangesNote(report, run.progressRecords())
                                + "\n保存したファイルを開きますか？",
                            "処理確認", true)) {
                if (QFileInfo::exists(report.path))
                    window.openFile(report.path);
                else
                    dialogs.tell("該当するファイルが見つかりませんでした。", "Error");
            }
        } else {
            callAttention(RunTexts::endingHeadline(report), report);
            dialogs.tell(notice + saved, "検索終了");
        }
        break;
    case RunOutcome::ListNotFollowed:
        window.beep();
        callAttention(RunTexts::endingHeadline(report), report);
        dialogs.tell(notice + saved + QStringLiteral("\n続きからの取得はできません。"), "Error");
        break;
    case RunOutcome::Challenge: {
        callAttention(RunTexts::endingHeadline(report), report);
        const bool open = dialogs.ask(notice + RunTexts::endNotes(report) + saved + accessCheckWay
                                          + QStringLiteral("\nアクセス制限確認を今すぐ開きますか？"),
                                      "Error");
        window.showIdle();
        if (open)
            window.openAccessCheck();
        return;
    }
    case RunOutcome::NoResponse:
    case RunOutcome::WriteFailed:
    case RunOutcome::AskedToWait:
        callAttention(RunTexts::endingHeadline(report), report);
        dialogs.tell(notice + RunTexts::endNotes(report) + saved + ContinueWay(report), "Error");
        break;
    case RunOutcome::Cancelled:
        // The user is at the window: told, without a call from the desktop.
        dialogs.tell(QStringLiteral("取得処理を中断しました。") + RunTexts::endNotes(report) + saved + ContinueWay(report),
                     "取得中断");
        break;
    case RunOutcome::Closing:
        break;
    }
    window.showIdle();
}
