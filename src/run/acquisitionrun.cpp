#include "acquisitionrun.h"

#include "extraction/texthelpers.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// 弁護士リスト.csv → 弁護士リスト_未取得.txt, beside it.
QString UnreadListPath(const QString &csvPath)
{
    const QFileInfo csv(csvPath);
    return csv.dir().filePath(csv.completeBaseName() + QStringLiteral("_未取得.txt"));
}

// Empty when written, else why not.
QString WriteUnreadList(const QString &path, const QStringList &addresses)
{
    QSaveFile file(path);
    const QByteArray bytes = (addresses.join(u'\n') + u'\n').toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {};
    return FileErrorText(file);
}

} // namespace

AcquisitionRun::AcquisitionRun(BrowserMaker makeBrowsers, const QUrl &origin, QObject *parent)
    : QObject(parent)
    , makeBrowsers(std::move(makeBrowsers))
    , origin(origin)
{
    qRegisterMetaType<RunProgress>();
    qRegisterMetaType<RunReport>();
}

AcquisitionRun::~AcquisitionRun() = default;

bool AcquisitionRun::isRunning() const
{
    return steps && steps->isRunning();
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

void AcquisitionRun::setBusyWaits(int firstBackoffMs, int longestMs)
{
    busyWaits = {firstBackoffMs, longestMs};
    if (steps)
        steps->setBusyWaits(firstBackoffMs, longestMs);
}

void AcquisitionRun::setProgressRecords(const ProgressRecords &folder)
{
    records = folder;
}

// The browsers come only now: a run refused by its checks starts no browser engine.
PageSteps &AcquisitionRun::pageStepsMade()
{
    if (!steps) {
        const auto [list, detail] = makeBrowsers(gate);
        steps = std::make_unique<PageSteps>(*list, *detail, static_cast<RunSink &>(*this), gate.clock());
        steps->setStepTimeoutMs(stepTimeoutMs);
        if (busyWaits)
            steps->setBusyWaits(busyWaits->first, busyWaits->second);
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
    conditions.classList = request.checkedClasses;
    for (const QString &area : request.checkedAreas)
        conditions.areaList.append(request.areaPrefix + Trim(area));
    return conditions;
}

StartDecision AcquisitionRun::decide(const RunRequest &request, const StartIntent &intent) const
{
    return DecideStart(records, ConditionsOf(request, origin), intent);
}

StartProblem AcquisitionRun::start(const RunRequest &request, const StartDecision &decision)
{
    return decision.continues ? continueInterrupted(request) : startNew(request, decision.output.path);
}

StartProblem AcquisitionRun::startNew(const RunRequest &request, const QString &chosenPath)
{
    if (isRunning())
        return StartProblem::None;
    const OutputFile output = OutputFileOf(chosenPath);
    path = output.path;
    if (output.isFolder)
        return StartProblem::FileIsFolder;
    switch (csvFile.open(path, request.mode, request.encoding)) {
    case CsvFile::OpenResult::Opened:
        break;
    case CsvFile::OpenResult::DeleteFailed:
        return StartProblem::FileInUse;
    case CsvFile::OpenResult::CreateFailed:
        return StartProblem::FileNotCreated;
    }
    begin(ConditionsOf(request, origin), ProgressRecord::Point{{}, csvFile.size(), csvFile.size(), {}});
    return StartProblem::None;
}

StartProblem AcquisitionRun::continueInterrupted(const RunRequest &request)
{
    if (isRunning())
        return StartProblem::None;
    const std::optional<ProgressRecord> interrupted = records.find(ConditionsOf(request, origin));
    if (!interrupted)
        return StartProblem::InterruptedFileGone;
    path = interrupted->csvPath;
    // Where the first page not read was: the run goes on from there, so it comes in its place.
    const ProgressRecord::Point from = interrupted->unreadFrom.value_or(interrupted->lastPoint());
    switch (csvFile.openToContinue(path, interrupted->fileLength, interrupted->identity, interrupted->digest,
                                   from.fileLength, interrupted->encoding)) {
    case CsvFile::ContinueResult::Continued:
        break;
    case CsvFile::ContinueResult::Gone:
        return StartProblem::InterruptedFileGone;
    case CsvFile::ContinueResult::Replaced:
        return StartProblem::InterruptedFileReplaced;
    case CsvFile::ContinueResult::Changed:
        return StartProblem::InterruptedFileChanged;
    case CsvFile::ContinueResult::ReadOnly:
        return StartProblem::InterruptedFileReadOnly;
    case CsvFile::ContinueResult::Unopened:
        return StartProblem::InterruptedFileUnopened;
    }
    RunConditions conditions = ConditionsOf(request, origin);
    conditions.startEntry = interrupted->startEntry;
    conditions.continueAfter = from.position;
    // Read from the file, which its digest has just proved, so the record stays small however long the search.
    const QStringList numbers = csvFile.firstValuesFrom(from.searchFileLength);
    conditions.numbersWritten = QSet<QString>(numbers.begin(), numbers.end());
    conditions.numbersWritten.remove(QString());
    begin(conditions, from, interrupted->listChanged);
    return StartProblem::None;
}

void AcquisitionRun::begin(RunConditions conditions, const ProgressRecord::Point &from, bool changedBefore)
{
    const int areas = int(conditions.areaList.size());
    current = RunProgress{};
    current.combinations = int(conditions.classList.size()) * areas;
    current.combination = from.position.classIndex * areas + from.position.areaPos + 1;
    emit started(current);
    progressPath = records.pathFor(conditions);
    record = ProgressRecord::ofRun(path, conditions);
    record.position = from.position;
    record.fileLength = csvFile.size();
    record.searchFileLength = from.searchFileLength;
    record.searchesNotWhole = from.searchesNotWhole;
    record.identity = csvFile.identity();
    record.digest = csvFile.digest();
    record.encoding = csvFile.encoding();
    record.listChanged = changedBefore;
    // Written at once: a run that is not continued replaces the record of the
    // one before of the same conditions.
    recordRefused = false;
    unreadAddresses.clear();
    writeRecord();
    pageStepsMade().start(conditions);
}

void AcquisitionRun::progressed(const RunPosition &position)
{
    if (progressPath.isEmpty())
        return;
    // The lines go to the disk before a record that counts them.
    csvFile.sync();
    record.position = position;
    record.fileLength = csvFile.size();
    record.digest = csvFile.digest();
    record.listChanged = listChanged();
    writeRecord();
}

bool AcquisitionRun::listChanged() const
{
    // The record holds what an earlier continuation or an earlier page of this run found.
    return record.listChanged || steps->listChangedSinceInterruption();
}

void AcquisitionRun::writeRecord()
{
    if (progressPath.isEmpty())
        return;
    const Saved saved = WriteProgressRecord(progressPath, record);
    if (!saved && !std::exchange(recordRefused, true))
        emit recordNotWritten(progressPath, saved.error);
}

void AcquisitionRun::stop()
{
    if (!isRunning())
        return;
    // Asked again, the run ends at once, even when no browser event comes.
    if (std::holds_alternative<Walk::Stopping>(steps->state()))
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
    current.status = status;
    emit advanced(current);
}

void AcquisitionRun::combinationStarted()
{
    record.searchFileLength = csvFile.size();
    ++current.combination;
    current.status = RunStatus{}; // not yet searched
    emit advanced(current);
}

bool AcquisitionRun::writeRow(const QStringList &values)
{
    return csvFile.writeRow(values);
}

void AcquisitionRun::pageUnread(const RunPosition &before, const QString &address)
{
    unreadAddresses << address;
    if (!record.unreadFrom)
        record.unreadFrom =
            ProgressRecord::Point{before, csvFile.size(), record.searchFileLength, record.searchesNotWhole};
}

void AcquisitionRun::searchEnded(const SearchTally &tally)
{
    if (!tally.count.whole())
        record.searchesNotWhole << tally;
}

void AcquisitionRun::removeProgressRecord()
{
    if (!progressPath.isEmpty())
        QFile::remove(progressPath);
}

void AcquisitionRun::FinishRun(RunOutcome outcome)
{
    RunReport report;
    // A line that did not reach the disk is a write failure, whatever else ended the run.
    if (!csvFile.close() && outcome != RunOutcome::Closing)
        outcome = RunOutcome::WriteFailed;
    report.outcome = outcome;
    report.path = path;
    report.linesWritten = csvFile.rows();
    report.unreadPages = steps->unreadPages();
    report.listChanged = listChanged();
    report.searchesNotWhole = record.searchesNotWhole;
    report.errorReason = csvFile.errorString();
    if (outcome == RunOutcome::NoResponse && steps)
        report.lastFailure = steps->lastFailure();
    if (outcome == RunOutcome::AskedToWait)
        report.resumeAfter = QDateTime::currentDateTime().addMSecs(steps->waitAskedMs());
    // A change found after the last page read is kept for the next continuation too.
    if (report.listChanged && !record.listChanged) {
        record.listChanged = true;
        writeRecord();
    }
    if (outcome == RunOutcome::Completed && !unreadAddresses.isEmpty()) {
        // The record stays: continuing reads the pages not read in their place.
        report.unreadListPath = UnreadListPath(path);
        report.unreadListError = WriteUnreadList(report.unreadListPath, unreadAddresses);
    } else if (outcome == RunOutcome::Completed || outcome == RunOutcome::ListNotFollowed) {
        // Nothing is left to continue, and continuing cannot mend a list that leads astray.
        removeProgressRecord();
        // Pages named as not read in this file before have been read now.
        if (outcome == RunOutcome::Completed && report.unreadPages == 0)
            QFile::remove(UnreadListPath(path));
    }
    report.recordKept = !progressPath.isEmpty() && QFileInfo::exists(progressPath);
    emit finished(report);
}
