#include "collectcommand.h"

#include "collectconversation.h"
#include "commandoutput.h"
#include "collectoptions.h"
#include "terminalprogress.h"

#include "run/progressrecords.h"
#include "run/runtexts.h"
#include "areas/areadatabase.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Why the command does not start with these options and this record, and its
// exit code; no value when it may. Nothing has been touched yet.
std::optional<std::pair<QString, CollectExit>> Refusal(const CollectOptions &options,
                                                       const std::optional<ProgressRecord> &record,
                                                       const std::optional<DamagedRecord> &damaged)
{
    if (damaged)
        return {{CollectConversation::oneLine(RunTexts::recordDamaged(*damaged)), ExitRecordDamaged}};
    const OutputFile output = OutputFileOf(options.output);
    if (output.isFolder)
        return {{CollectConversation::oneLine(RunTexts::startProblem(StartProblem::FileIsFolder, output.path, {}))
                     + QStringLiteral(" --output には保存先の CSV ファイルの名前を指定してください（例: %1）。")
                           .arg(QDir(output.path).filePath(DefaultCsvFileName(options.request.mode, QString()))),
                 ExitUsage}};
    if (options.continueRun) {
        if (!record)
            return {{QStringLiteral("この条件で中断した取得の記録がないため、続きから取得できません。"), ExitNothingToContinue}};
        if (!SameFile(record->csvPath, output.path))
            return {{QStringLiteral("中断した取得のファイルは %1 です。--output に同じファイルを指定してください。")
                         .arg(record->csvPath),
                     ExitUsage}};
        if (options.encoding && *options.encoding != record->encoding)
            return {{QStringLiteral("中断した取得のファイル %1 の文字コードは %2 です。"
                                    "--encoding を付けないか、--encoding %2 を指定してください。")
                         .arg(record->csvPath, CsvEncodingName(record->encoding)),
                     ExitUsage}};
        // Unattended, a run of an earlier collection is not mixed into this one unasked.
        if (ProgressRecords::isOld(*record) && !options.continueOld)
            return {{QStringLiteral("この条件で中断した取得の記録は%1日以上前のものです%2。"
                                    "古い記録のまま続きから取得するには --continue-old を、"
                                    "新しく取得し直すには --continue の代わりに --force を付けて実行してください。")
                         .arg(ProgressRecords::OldAfterDays)
                         .arg(RunTexts::whereLeft(*record, record->csvPath, true)),
                     ExitRecordOld}};
        return std::nullopt;
    }
    const QFileInfo existing(output.path);
    if ((existing.exists() || existing.isSymLink()) && !options.force) {
        if (record && SameFile(record->csvPath, output.path))
            return {{QStringLiteral("%1 は既にあり、この条件で中断した取得のファイルです%2。"
                                    "続きから取得するには --continue を、最初から取得し直すには --force を付けて実行してください。")
                         .arg(output.path, RunTexts::whereLeft(*record, QFileInfo(record->csvPath).fileName(),
                                                               ProgressRecords::isOld(*record))),
                     ExitOutputExists}};
        return {{QStringLiteral("%1 は既にあります。置き換えるには --force を付けて実行してください。").arg(output.path),
                 ExitOutputExists}};
    }
    return std::nullopt;
}

} // namespace

int RunCollectCommand(const QStringList &arguments, const QString &programFolder, const CollectBrowsers &browsers)
{
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(CollectHelp().toLocal8Bit().constData(), stdout);
        return ExitCompleted;
    }
    const ConditionsFiles files = ConditionsFiles::of(programFolder);
    const ProgressRecords records = files.progressRecords();
    AreaDatabase areaDb(AreaDatabase::besideProgram(programFolder));
    const auto areaNames = [&areaDb](int index) {
        return areaDb.exists() ? areaDb.areaNames(index) : std::nullopt;
    };
    const auto read = ReadCollectOptions(arguments, ReadConditions(files), areaNames);
    if (const auto *problem = std::get_if<OptionProblem>(&read)) {
        PrintLine(problem->message);
        return ExitUsage;
    }
    CollectOptions options = std::get<CollectOptions>(read);
    if (const std::optional<QString> unusable = UnusableDirectoryOrigin(files)) {
        PrintLine(UnusableOriginMessage(*unusable).replace(u'\n', u' '));
        return ExitFailed;
    }
    const QUrl origin = ReadDirectoryOrigin(files);

    const RunConditions conditions = ConditionsOf(options.request, origin);
    const std::optional<ProgressRecord> interrupted = records.find(conditions);
    if (const auto refusal = Refusal(options, interrupted, records.damaged(conditions))) {
        PrintLine(refusal->first);
        return refusal->second;
    }
    // The file keeps its encoding, and so does a new run in its place when it is gone.
    if (options.continueRun)
        options.request.encoding = interrupted->encoding;

    // The window and this command share the browser profile: one at a time.
    const SingleInstance instance;
    if (instance.heldByAnother()) {
        PrintLine(QStringLiteral("Lodorin が既に実行中です。終わってから実行してください。"));
        return ExitFailed;
    }
    if (!instance.acquired()) {
        PrintLine(instance.failureText().replace(u'\n', u' '));
        return ExitFailed;
    }

    TerminalProgress progress;
    AcquisitionRun run(browsers(origin), origin);
    run.setProgressRecords(records);
    std::optional<RunReport> report;
    QEventLoop loop;
    QObject::connect(&run, &AcquisitionRun::started, &run, [&progress](const RunProgress &at) { progress.started(at); });
    QObject::connect(&run, &AcquisitionRun::advanced, &run, [&progress](const RunProgress &at) { progress.advanced(at); });
    QObject::connect(&run, &AcquisitionRun::recordNotWritten, &run, [&progress](const QString &path, const QString &reason) {
        progress.endLine();
        PrintLine(CollectConversation::oneLine(RunTexts::recordNotWritten(path, reason)));
    });
    QObject::connect(&run, &AcquisitionRun::finished, &loop, [&](const RunReport &ended) {
        report = ended;
        loop.quit();
    });
    // The first signal stops at the next step as a confirmed cancel does, the second at once.
    // Said at once: a page under way may keep the run a moment.
    UnixSignals signals_;
    bool stopAsked = false;
    QObject::connect(&signals_, &UnixSignals::terminationRequested, &run, [&] {
        if (!std::exchange(stopAsked, true) && run.isRunning()) {
            progress.endLine();
            PrintLine(QStringLiteral("停止しています。書き込み済みの行はファイルに残ります（もう一度 Ctrl+C で直ちに停止）。"));
        }
        run.stop();
    });

    StartProblem problem = StartProblem::InterruptedFileGone;
    if (options.continueRun) {
        problem = run.continueInterrupted(options.request);
        if (problem == StartProblem::InterruptedFileGone) {
            PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), QString()))
                      + QStringLiteral(" 新しく取得します。"));
        } else if (problem != StartProblem::None) {
            // A file the run cannot prove it wrote is never cut nor replaced.
            PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), run.fileError()))
                      + QStringLiteral(" 新しく取得するには、別のファイルを --output に指定して --continue を付けずに実行してください。"));
            return ExitCannotContinue;
        }
    }
    if (problem == StartProblem::InterruptedFileGone) {
        // Where the window would ask, the command says what a new run does to the run left before.
        if (interrupted && !options.continueRun)
            PrintLine(QStringLiteral("この条件で中断した取得%1の記録は、新しく始めるこの取得の記録に置き換わります。")
                          .arg(RunTexts::whereLeft(*interrupted, interrupted->csvPath, true)));
        problem = run.startNew(options.request, options.output);
    }
    if (problem != StartProblem::None) {
        PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), run.fileError())));
        const bool usage = problem == StartProblem::NoClass || problem == StartProblem::NoArea
                           || problem == StartProblem::FileIsFolder;
        return usage ? ExitUsage : ExitWriteFailed;
    }
    if (!report)
        loop.exec();
    progress.endLine();

    for (const QString &line : CollectConversation::endLines(*report))
        PrintLine(line);
    return CollectConversation::exitCode(*report);
}
