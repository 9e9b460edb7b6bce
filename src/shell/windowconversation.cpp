#include "shell/windowconversation.h"

#include "run/runtexts.h"
#include "shell/runwindow.h"
#include "shell/userdialogs.h"

#include <QFileInfo>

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
    if (const StartProblem problem = AcquisitionRun::check(request); problem != StartProblem::None) {
        dialogs.tell(RunTexts::startProblem(problem, QString(), QString()), "Error");
        return;
    }
    if (continueInterrupted(request))
        return;
    const QString chosen = dialogs.saveFileName(DefaultCsvFileName(request.mode, request.areaPrefix));
    if (chosen.isEmpty())
        return;
    if (const StartProblem problem = run.startNew(request, chosen); problem != StartProblem::None)
        dialogs.tell(RunTexts::startProblem(problem, run.csvPath(), run.fileError()), "Error");
}

// With the user's consent, the interrupted run of the same conditions goes on
// in its own file. False when the user wants a new run, or it cannot go on.
bool WindowConversation::continueInterrupted(const RunRequest &request)
{
    const std::optional<ProgressRecord> interrupted = run.interruptedRun(request);
    if (!interrupted || !dialogs.ask("前回の取得処理は途中で終了しています。\n続きから取得しますか？", "取得再開"))
        return false;
    const StartProblem problem = run.continueInterrupted(request);
    if (problem == StartProblem::None)
        return true;
    // The file chosen next is the user's: the one left behind is not touched.
    dialogs.tell(RunTexts::startProblem(problem, interrupted->csvPath, run.fileError()) + "\n新しく取得します。",
                 "取得再開");
    return false;
}

void WindowConversation::cancel()
{
    if (dialogs.ask("取得処理を終了します。\nよろしいですか？", "終了確認"))
        run.stop();
}

void WindowConversation::started(const RunProgress &progress)
{
    combination = progress.combination;
    combinations = progress.combinations;
    window.showRunning("ページ情報を取得中です。しばらくお待ちください。");
    window.showProgress(progress.combination, progress.combinations);
}

void WindowConversation::advanced(const RunProgress &progress)
{
    if (progress.combination != combination) {
        combination = progress.combination;
        window.showProgress(progress.combination, progress.combinations);
    }
    if (!progress.status.className.isEmpty())
        window.showStatus(RunTexts::status(progress.status));
}

void WindowConversation::ended(const RunReport &report)
{
    window.restoreCursor();
    window.showProgress(combinations, combinations);
    switch (report.outcome) {
    case RunOutcome::Completed:
        window.beep();
        if (report.linesWritten > 0) {
            window.flash();
            if (dialogs.ask("弁護士情報の取得処理が完了しました。" + RunTexts::endNotes(report)
                                + "\n保存したファイルを開きますか？",
                            "処理確認", true)) {
                if (QFileInfo::exists(report.path))
                    window.openFile(report.path);
                else
                    dialogs.tell("該当するファイルが見つかりませんでした。", "Error");
            }
        } else {
            dialogs.tell(RunTexts::ending(report), "検索終了");
        }
        break;
    case RunOutcome::ListNotFollowed:
        window.beep();
        dialogs.tell(RunTexts::ending(report), "Error");
        break;
    case RunOutcome::Challenge:
    case RunOutcome::NoResponse:
    case RunOutcome::WriteFailed:
        dialogs.tell(RunTexts::ending(report), "Error");
        break;
    case RunOutcome::Closing:
        // The window is closing: it saves the conditions and the program ends.
        return;
    case RunOutcome::Cancelled:
        break;
    }
    window.showIdle();
}
