/*
 * Finds the collection a run's file follows, names the change list beside that file, and runs the
 * comparison, reporting the outcome as a RunChanges. ChangesAfterRun compares only whole runs; it
 * takes the earlier file it was given or else the one PreviousCollection picks, and passes both
 * paths and the ChangeListBeside name to CompareFiles.
 */
#include "changes/collectionchanges.h"

#include "platform/systemfile.h"
#include "run/datedname.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString ChangeListBeside(const QString &later)
{
    // A path ending in '/' gives an empty name and so no list path; "a/b.CSV" becomes
    // "a/b_変更.csv".
    const QString name = later.mid(later.lastIndexOf(u'/') + 1);
    if (name.isEmpty())
        return {};
    // Only ".csv" goes, so that "2024.04.csv" keeps "2024.04".
    const QString base = name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? name.chopped(4) : name;
    return later.left(later.size() - name.size()) + base + QStringLiteral("_変更.csv");
}

std::optional<QString> PreviousCollection(const QString &path, const ProgressRecords &records)
{
    const QFileInfo file(path);
    const std::optional<DatedName::Parts> own = DatedName::split(file.fileName());
    if (!own)
        return std::nullopt;
    const QList<ProgressRecord> interrupted = records.all();
    std::optional<QFileInfo> previous;
    QDate previousDate;
    for (const QFileInfo &candidate : file.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden)) {
        const std::optional<DatedName::Parts> parts = DatedName::split(candidate.fileName());
        // Only files sharing the text before and after the date, with an earlier date, and later
        // than the current pick count.
        if (!parts || parts->before != own->before || parts->after != own->after || parts->date >= own->date
            || (previous && parts->date <= previousDate))
            continue;
        const bool named = std::any_of(interrupted.begin(), interrupted.end(), [&candidate](const ProgressRecord &r) {
            return SameFile(r.csvPath, candidate.absoluteFilePath());
        });
        // For a file dated 2026-05-01 beside ones of 04-01 and 04-15, 04-15 is taken unless a
        // record names it, then 04-01, in either listing order.
        if (named)
            continue;
        previous = candidate;
        previousDate = parts->date;
    }
    if (!previous)
        return std::nullopt;
    return previous->absoluteFilePath();
}

RunChanges ChangesAfterRun(const RunReport &report, const QString &earlier, const ProgressRecords &records,
                           bool replace)
{
    RunChanges changes;
    // A run that is not whole returns before any folder is searched.
    if (!report.whole()) {
        changes.kind = RunChanges::Kind::NotWhole;
        return changes;
    }
    changes.earlier = earlier.isEmpty() ? PreviousCollection(report.path, records).value_or(QString()) : earlier;
    // No earlier file given and none found gives NoPrevious without comparing.
    if (changes.earlier.isEmpty()) {
        changes.kind = RunChanges::Kind::NoPrevious;
        return changes;
    }
    const CompareResult result = CompareFiles({changes.earlier, report.path, ChangeListBeside(report.path), records, replace});
    // The failure's message becomes the problem shown to the user.
    if (const auto *failure = std::get_if<CompareFailure>(&result)) {
        changes.kind = RunChanges::Kind::Failed;
        changes.problem = failure->message;
        return changes;
    }
    changes.kind = RunChanges::Kind::Written;
    changes.written = std::get<CompareSuccess>(result);
    return changes;
}
