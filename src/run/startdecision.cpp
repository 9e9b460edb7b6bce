#include "run/startdecision.h"

#include <QDir>
#include <QFileInfo>

OutputFile OutputFileOf(const QString &chosenPath)
{
    if (chosenPath.endsWith(u'/') || QFileInfo(chosenPath).isDir())
        return {QDir::cleanPath(QFileInfo(chosenPath).absoluteFilePath()), true};
    // Absolute: a continuation from another folder finds the same file.
    const QString path = QDir::cleanPath(QFileInfo(CompleteCsvExtension(chosenPath)).absoluteFilePath());
    return {path, QFileInfo(path).isDir()};
}

StartDecision DecideStart(const ProgressRecords &records, const RunConditions &conditions, const StartIntent &intent)
{
    StartDecision decision;
    const auto refuse = [&decision](StartRefusal refusal) {
        decision.refusal = refusal;
        return decision;
    };
    if (conditions.classList.isEmpty())
        return refuse(StartRefusal::NoClass);
    if (conditions.areaList.isEmpty())
        return refuse(StartRefusal::NoArea);
    const RecordLookup found = records.lookup(conditions);
    decision.damaged = found.damaged;
    if (decision.damaged)
        return refuse(StartRefusal::RecordDamaged);
    if (const std::optional<ProgressRecord> &record = found.record)
        decision.interrupted = InterruptedRun{*record, RecordedLines(*record), ProgressRecords::isOld(*record)};
    if (!intent.output.isEmpty()) {
        decision.output = OutputFileOf(intent.output);
        if (decision.output.isFolder)
            return refuse(StartRefusal::OutputIsFolder);
    }
    if (intent.continueRun) {
        const InterruptedRun *interrupted = decision.interrupted ? &*decision.interrupted : nullptr;
        if (!interrupted)
            return refuse(StartRefusal::NothingToContinue);
        if (!intent.output.isEmpty() && !SameFile(interrupted->record.csvPath, decision.output.path))
            return refuse(StartRefusal::NotTheInterruptedFile);
        if (intent.encoding && *intent.encoding != interrupted->record.encoding)
            return refuse(StartRefusal::OtherEncoding);
        // Unattended, a run of an earlier collection is not mixed into this one unasked.
        if (interrupted->old && !intent.continueOld)
            return refuse(StartRefusal::RecordOld);
        decision.continues = true;
        return decision;
    }
    const QFileInfo existing(decision.output.path);
    if (!intent.output.isEmpty() && (existing.exists() || existing.isSymLink()) && !intent.replace)
        return refuse(StartRefusal::OutputExists);
    return decision;
}
