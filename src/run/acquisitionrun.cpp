#include "acquisitionrun.h"

#include "extraction/texthelpers.h"
#include "runwindow.h"
#include "userdialogs.h"

#include <QFile>
#include <QFileInfo>

AcquisitionRun::AcquisitionRun(BrowserMaker makeBrowsers, RunWindow &window, UserDialogs &dialogs,
                               const QUrl &origin, QObject *parent)
    : QObject(parent)
    , makeBrowsers(std::move(makeBrowsers))
    , window(window)
    , dialogs(dialogs)
    , origin(origin)
{
}

AcquisitionRun::~AcquisitionRun() = default;

bool AcquisitionRun::isRunning() const
{
    return steps && steps->isRunning();
}

int AcquisitionRun::unreadPages() const
{
    return steps ? steps->unreadPages() : 0;
}

void AcquisitionRun::setPauseMs(int ms)
{
    gate.setPauseMs(ms);
}

void AcquisitionRun::setStepTimeoutMs(int ms)
{
    stepTimeoutMs = ms;
    if (steps)
        steps->setStepTimeoutMs(ms);
}

// The browsers come only now: a run refused by its checks starts no browser engine.
PageSteps &AcquisitionRun::pageStepsMade()
{
    if (!steps) {
        const auto [list, detail] = makeBrowsers(gate);
        steps = std::make_unique<PageSteps>(*list, *detail, static_cast<RunSink &>(*this));
        steps->setStepTimeoutMs(stepTimeoutMs);
    }
    return *steps;
}

RunConditions ConditionsOf(const RunRequest &request, const QUrl &origin)
{
    RunConditions conditions;
    conditions.mode = request.mode;
    conditions.origin = origin;
    conditions.classNames = request.classNames;
    conditions.sortIndex = request.sortIndex;
    conditions.startEntry = request.startEntry;
    conditions.ctgrList = request.checkedClasses;
    for (const QString &area : request.checkedAreas)
        conditions.areaList.append(request.areaPrefix + Trim(area));
    return conditions;
}

void AcquisitionRun::btnActionClick(const RunRequest &request)
{
    if (isRunning())
        return;
    RunConditions conditions = ConditionsOf(request, origin);
    if (conditions.ctgrList.isEmpty()) {
        dialogs.tell("情報取得の弁護士・法人区分は1つ以上を指定してください。", "Error");
        return;
    }
    if (conditions.areaList.isEmpty()) {
        dialogs.tell("地域は1つ以上を指定してください。", "Error");
        return;
    }

    if (!continueInterruptedRun(conditions) && !openNewFile(request))
        return;

    window.showRunning("ページ情報を取得中です。しばらくお待ちください。");
    const int areas = int(conditions.areaList.size());
    combinations = int(conditions.ctgrList.size()) * areas;
    const RunPosition start = conditions.continueAfter.value_or(RunPosition{});
    progress = start.ctgrPos * areas + start.areaPos + 1;
    window.showProgress(progress, combinations);
    record = ProgressRecord{path, conditions.mode, conditions.ctgrList, conditions.areaList, conditions.sortIndex,
                            start, csvFile.size()};
    // Written at once: a run that is not continued replaces the record of the one before.
    WriteProgressRecord(progressPath, record);
    pageStepsMade().start(conditions);
}

// With the user's consent, the interrupted run of the same conditions goes on
// in its own file. False for a new run.
bool AcquisitionRun::continueInterruptedRun(RunConditions &conditions)
{
    const std::optional<ProgressRecord> interrupted =
        progressPath.isEmpty() ? std::nullopt : ReadProgressRecord(progressPath);
    if (!interrupted || !interrupted->sameConditions(conditions)
        || !dialogs.ask("前回の取得処理は途中で終了しています。\n続きから取得しますか？", "取得再開"))
        return false;
    if (!csvFile.openToContinue(interrupted->csvPath, interrupted->fileLength)) {
        dialogs.tell("前回のファイルが見つからないか、記録より短くなっているため、続きから取得できません。\n"
                         + interrupted->csvPath + "\n新しく取得します。",
                     "取得再開");
        return false;
    }
    path = interrupted->csvPath;
    rowWritten = csvFile.size() > CsvHeaderSize(conditions.mode);
    conditions.continueAfter = interrupted->position;
    return true;
}

bool AcquisitionRun::openNewFile(const RunRequest &request)
{
    const QString chosen = dialogs.saveFileName(DefaultCsvFileName(request.mode, request.areaPrefix));
    if (chosen.isEmpty())
        return false;
    path = CompleteCsvExtension(chosen);
    switch (csvFile.open(path, request.mode)) {
    case CsvFile::OpenResult::Opened:
        rowWritten = false;
        return true;
    case CsvFile::OpenResult::DeleteFailed:
        dialogs.tell("選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。", "Error");
        return false;
    case CsvFile::OpenResult::CreateFailed:
        dialogs.tell("ファイルを作成できませんでした。\n" + path, "Error");
        return false;
    }
    return false;
}

void AcquisitionRun::setProgressRecordPath(const QString &recordPath)
{
    progressPath = recordPath;
}

void AcquisitionRun::progressed(const RunPosition &position)
{
    if (progressPath.isEmpty())
        return;
    // The lines go to the disk before a record that counts them.
    csvFile.sync();
    record.position = position;
    record.fileLength = csvFile.size();
    WriteProgressRecord(progressPath, record);
}

void AcquisitionRun::btnCancelClick()
{
    if (!dialogs.ask("取得処理を終了します。\nよろしいですか？", "終了確認") || !isRunning())
        return;
    // A second confirmed cancel ends the run at once, even when no browser event comes.
    if (steps->stopState() == RunOutcome::Cancelled)
        steps->forceStop(RunOutcome::Cancelled);
    else
        steps->requestStop(RunOutcome::Cancelled);
}

void AcquisitionRun::stopForClose()
{
    if (isRunning())
        steps->forceStop(RunOutcome::Closing);
}

void AcquisitionRun::showStatus(const RunStatus &status)
{
    window.showStatus(status);
}

void AcquisitionRun::combinationStarted()
{
    window.showProgress(++progress, combinations);
}

bool AcquisitionRun::writeRow(const QStringList &values)
{
    if (!csvFile.writeRow(values))
        return false;
    rowWritten = true;
    return true;
}

void AcquisitionRun::runFinished(RunOutcome outcome)
{
    FinishRun(outcome);
}

// The lines of the end message on pages not read and on a list that changed while the run was away.
QString AcquisitionRun::endNotes() const
{
    QString notes;
    const int unread = unreadPages();
    if (unread > 0)
        notes += QString("\n読み込めなかったページが%1件あります。").arg(unread);
    if (steps && steps->listChangedSinceInterruption())
        notes += "\n中断の間にサイトの一覧が変わったため、取得漏れや重複があるかもしれません。";
    return notes;
}

void AcquisitionRun::removeProgressRecord()
{
    if (!progressPath.isEmpty())
        QFile::remove(progressPath);
}

void AcquisitionRun::FinishRun(RunOutcome outcome)
{
    // A line that did not reach the disk is a write failure, whatever else ended the run.
    if (!csvFile.close() && outcome != RunOutcome::Closing)
        outcome = RunOutcome::WriteFailed;
    window.restoreCursor();
    window.showProgress(combinations, combinations);

    switch (outcome) {
    case RunOutcome::Completed:
        removeProgressRecord(); // nothing left to continue
        window.beep();
        if (rowWritten) {
            window.flash();
            if (dialogs.ask("弁護士情報の取得処理が完了しました。" + endNotes() + "\n保存したファイルを開きますか？",
                            "処理確認", true)) {
                if (QFileInfo::exists(path))
                    window.openFile(path);
                else
                    dialogs.tell("該当するファイルが見つかりませんでした。", "Error");
            }
        } else {
            dialogs.tell("該当する弁護士情報は見つかりませんでした。" + endNotes(), "検索終了");
        }
        break;
    case RunOutcome::ListNotFollowed:
        // Continuing cannot mend a list that leads astray: the run is over.
        removeProgressRecord();
        window.beep();
        dialogs.tell("検索結果の一覧を最後までたどれなかったため、取得できなかった情報があります。" + endNotes()
                         + "\n取得済みの情報はファイルに保存されています。",
                     "Error");
        break;
    case RunOutcome::Challenge:
        dialogs.tell("サイトへのアクセスができませんでした。\nしばらく時間を置いてから再度実行してください。", "Error");
        break;
    case RunOutcome::NoResponse:
        dialogs.tell("サイトから応答がないため処理を中断しました。\n取得済みの情報はファイルに保存されています。", "Error");
        break;
    case RunOutcome::WriteFailed:
        dialogs.tell("ファイルへの書き込みに失敗したため処理を中断しました。\n" + path, "Error");
        break;
    case RunOutcome::Closing:
        // The window is closing: it saves the conditions and the program ends.
        emit finished(outcome);
        return;
    case RunOutcome::Cancelled:
        break;
    }
    window.showIdle();
    emit finished(outcome);
}
