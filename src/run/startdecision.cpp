/*
 * Decides how a run starts from the conditions, the record store and the user's intent.
 * DecideStart checks the conditions, looks the record up once, resolves the chosen output with
 * {date} filled in, and then tries to continue the interrupted run if asked. When continuing is
 * refused and the intent is continueWhenPossible, it falls back to a new run, and a new run into
 * an existing file needs replace. OutputFileOf turns a chosen path into an absolute ".csv" path,
 * or marks it as a folder.
 */
#include "run/startdecision.h"

#include "run/datedname.h"

#include <QDir>
#include <QFileInfo>

OutputFile OutputFileOf(const QString &chosenPath)
{
    // A trailing slash or an existing folder is taken as a folder as it is, with no ".csv" added.
    if (chosenPath.endsWith(u'/') || QFileInfo(chosenPath).isDir())
        return {QDir::cleanPath(QFileInfo(chosenPath).absoluteFilePath()), true};
    // Absolute: a continuation from another folder finds the same file.
    const QString path = QDir::cleanPath(QFileInfo(CompleteCsvExtension(chosenPath)).absoluteFilePath());
    // isFolder is also set when the completed name turns out to be a folder, for example "out"
    // becoming a folder named "out.csv".
    return {path, QFileInfo(path).isDir()};
}

namespace {

// Why the interrupted run may not go on as the intent asks; None when it may.
StartRefusal ContinueRefusal(const std::optional<InterruptedRun> &interrupted, const StartIntent &intent,
                             const OutputFile &output)
{
    // The checks run in this order, and the first one that fails is the reason reported.
    if (!interrupted)
        return StartRefusal::NothingToContinue;
    const QString &file = interrupted->record.csvPath;
    // A name with {date} names the file its run started with, whatever the day.
    if (!intent.output.isEmpty() && !SameFile(file, output.path)
        && !DatedName::fills(OutputFileOf(intent.output).path, file))
        return StartRefusal::NotTheInterruptedFile;
    if (intent.encoding && *intent.encoding != interrupted->record.encoding)
        return StartRefusal::OtherEncoding;
    // Unattended, a run of an earlier collection is not mixed into this one unasked.
    if (interrupted->old && !intent.continueOld)
        return StartRefusal::RecordOld;
    return StartRefusal::None;
}

} // namespace

StartDecision DecideStart(const ProgressRecords &records, const RunConditions &conditions, const StartIntent &intent)
{
    StartDecision decision;
    // The refusal is returned together with whatever damaged, interrupted and output already hold,
    // so the caller can tell the user about them.
    const auto refuse = [&decision](StartRefusal refusal) {
        decision.refusal = refusal;
        return decision;
    };
    if (conditions.classList.isEmpty())
        return refuse(StartRefusal::NoClass);
    if (conditions.areaList.isEmpty())
        return refuse(StartRefusal::NoArea);
    const RecordLookup found = records.lookup(conditions);
    // Stored before refusing, so the path and damage reach the message.
    decision.damaged = found.damaged;
    if (decision.damaged)
        return refuse(StartRefusal::RecordDamaged);
    if (const std::optional<ProgressRecord> &record = found.record)
        decision.interrupted = InterruptedRun{*record, RecordedLines(*record), ProgressRecords::isOld(*record)};
    if (!intent.output.isEmpty()) {
        const QDate date = intent.startDate.isValid() ? intent.startDate : QDate::currentDate();
        decision.output = OutputFileOf(DatedName::filled(intent.output, date));
        if (decision.output.isFolder)
            return refuse(StartRefusal::OutputIsFolder);
    }
    if (intent.continueRun || intent.continueWhenPossible) {
        const StartRefusal why = ContinueRefusal(decision.interrupted, intent, decision.output);
        if (why == StartRefusal::None) {
            decision.continues = true;
            // A continuation always writes to the record's own file, whatever path the intent
            // named.
            decision.output = {decision.interrupted->record.csvPath, false};
            return decision;
        }
        if (!intent.continueWhenPossible)
            return refuse(why);
        // The decision goes on as a new run into the intent's output, with the reason it did not
        // continue kept here.
        decision.notContinued = why;
    }
    const QFileInfo existing(decision.output.path);
    // isSymLink also catches a link whose target is gone, which exists() misses; with no output
    // chosen, nothing is checked.
    if (!intent.output.isEmpty() && (existing.exists() || existing.isSymLink()) && !intent.replace)
        return refuse(StartRefusal::OutputExists);
    return decision;
}
