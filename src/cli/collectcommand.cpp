/*
 * Runs a collection from the command line. Options and conditions are read, and the run decides
 * whether to start new, continue or refuse; each refusal becomes one printed line with its exit
 * code before anything is touched. Only then is the single instance taken, the run's signals wired
 * to terminal progress, the instance channel and termination handling, and the run started,
 * continued or, failing that, restarted fresh. An event loop waits for the finished report, which
 * then feeds an optional comparison, the closing lines, a desktop notice and the exit code.
 */
#include "collectcommand.h"

#include "collectconversation.h"
#include "commandoutput.h"
#include "collectoptions.h"
#include "terminalprogress.h"

#include "changes/collectionchanges.h"
#include "run/progressrecords.h"
#include "messages/runtexts.h"
#include "areas/areadatabase.h"
#include "platform/instancechannel.h"
#include "platform/desktopnotification.h"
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

// Why the command does not start as the run decided, and its exit code; no
// value when it may. Nothing has been touched yet.
std::optional<std::pair<QString, CollectExit>> Refusal(const StartDecision &decision, const CollectOptions &options)
{
    // Copied once: several messages name the output the decision settled on.
    const QString output = decision.output.path;
    switch (decision.refusal) {
    case StartRefusal::None:
        return std::nullopt;
    case StartRefusal::NoClass:
    case StartRefusal::NoArea:
        return {{RunTexts::refusal(decision), ExitUsage}};
    case StartRefusal::RecordDamaged:
        return {{CollectConversation::oneLine(RunTexts::refusal(decision)), ExitRecordDamaged}};
    case StartRefusal::OutputIsFolder:
        // For example, a folder given as --output gets a suggested file inside it, named by
        // DefaultCsvFileName for the mode asked for.
        return {{CollectConversation::oneLine(RunTexts::startProblem(StartProblem::FileIsFolder, output, {}))
                     + QStringLiteral(" --output には保存先の CSV ファイルの名前を指定してください（例: %1）。")
                           .arg(QDir(output).filePath(DefaultCsvFileName(options.request.mode, QString()))),
                 ExitUsage}};
    case StartRefusal::NothingToContinue:
        return {{QStringLiteral("この条件で中断した取得の記録がないため、続きから取得できません。"), ExitNothingToContinue}};
    case StartRefusal::NotTheInterruptedFile:
        return {{QStringLiteral("中断した取得のファイルは %1 です。--output に同じファイルを指定してください。")
                     .arg(decision.interrupted->record.csvPath),
                 ExitUsage}};
    case StartRefusal::OtherEncoding: {
        const ProgressRecord &record = decision.interrupted->record;
        return {{QStringLiteral("中断した取得のファイル %1 の文字コードは %2 です。"
                                "--encoding を付けないか、--encoding %2 を指定してください。")
                     .arg(record.csvPath, CsvEncodingName(record.encoding)),
                 ExitUsage}};
    }
    // The age limit, ProgressRecords::OldAfterDays, is shown in days beside the run's file, with
    // both ways forward.
    case StartRefusal::RecordOld:
        return {{QStringLiteral("この条件で中断した取得の記録は%1日以上前のものです%2。"
                                "古い記録のまま続きから取得するには --continue-old を、"
                                "新しく取得し直すには --continue の代わりに --force を付けて実行してください。")
                     .arg(ProgressRecords::OldAfterDays)
                     .arg(RunTexts::whereLeft(*decision.interrupted, decision.interrupted->record.csvPath, true)),
                 ExitRecordOld}};
    case StartRefusal::OutputExists:
        // An output that is the interrupted run's own file gets both choices, continue or start
        // over, rather than the plain replace hint.
        if (decision.interrupted && SameFile(decision.interrupted->record.csvPath, output))
            return {{QStringLiteral("%1 は既にあり、この条件で中断した取得のファイルです%2。"
                                    "続きから取得するには --continue を、最初から取得し直すには --force を付けて実行してください。")
                         .arg(output, RunTexts::whereLeft(*decision.interrupted, QFileInfo(output).fileName(),
                                                          decision.interrupted->old)),
                     ExitOutputExists}};
        return {{QStringLiteral("%1 は既にあります。置き換えるには --force を付けて実行してください。").arg(output),
                 ExitOutputExists}};
    }
    // Reached only by a refusal value the switch does not name.
    return std::nullopt;
}

} // namespace

int RunCollectCommand(const QStringList &arguments, const QString &programFolder, const CollectBrowsers &browsers)
{
    // --help anywhere wins before any option is checked, so it works even beside invalid ones.
    if (arguments.contains(QStringLiteral("--help"))) {
        PrintHelp(CollectHelp());
        return ExitCompleted;
    }
    const ConditionsFiles files = ConditionsFiles::of(programFolder);
    const ProgressRecords records = files.progressRecords();
    AreaDatabase areaDb(AreaDatabase::besideProgram(programFolder));
    // Without the area database every index has no names, which the option reader receives as
    // nullopt.
    const auto areaNames = [&areaDb](int index) {
        return areaDb.exists() ? areaDb.areaNames(index) : std::nullopt;
    };
    const auto read = ReadCollectOptions(arguments, ReadConditions(files), areaNames);
    if (const auto *problem = std::get_if<OptionProblem>(&read)) {
        PrintLine(problem->message);
        return ExitUsage;
    }
    CollectOptions options = std::get<CollectOptions>(read);
    // The directory origin is checked only after the options parse, so usage errors are reported
    // first; line breaks become spaces to keep one terminal line.
    if (const std::optional<QString> unusable = UnusableDirectoryOrigin(files)) {
        PrintLine(UnusableOriginMessage(*unusable).replace(u'\n', u' '));
        return ExitFailed;
    }
    const QUrl origin = ReadDirectoryOrigin(files);

    AcquisitionRun run(browsers(origin), origin);
    run.setProgressRecords(records);
    StartIntent intent{.output = options.output,
                       .continueRun = options.continueRun,
                       .continueOld = options.continueOld,
                       .replace = options.force,
                       .encoding = options.encoding,
                       .continueWhenPossible = options.resume,
                       .startDate = QDate::currentDate()};
    // Every refusal is printed before the single instance is taken, so a refused start holds
    // nothing.
    StartDecision decision = run.decide(options.request, intent);
    if (const auto refusal = Refusal(decision, options)) {
        PrintLine(refusal->first);
        return refusal->second;
    }
    // {date} filled, or the name the interrupted run started with.
    options.output = decision.output.path;
    // The file keeps its encoding, and so does a new run in its place when it is gone.
    if (decision.continues)
        options.request.encoding = decision.interrupted->record.encoding;

    // The window and this command share the browser profile: one at a time.
    const SingleInstance instance;
    // When another process holds the instance, its answer over the channel goes into the printed
    // message.
    if (instance.heldByAnother()) {
        PrintLine(RunTexts::alreadyRunning(InstanceChannel::ask(instance, false), false).replace(u'\n', u' '));
        return ExitFailed;
    }
    if (!instance.acquired()) {
        PrintLine(instance.failureText().replace(u'\n', u' '));
        return ExitFailed;
    }

    // A second start is told what this run collects and how far it is.
    InstanceChannel channel(instance, HolderKind::Collect);
    TerminalProgress progress;
    std::optional<RunReport> report;
    QEventLoop loop;
    const auto publish = [&](const RunProgress &at) {
        // Until the run has opened its file, the path from the options is published instead.
        const QString file = run.csvPath().isEmpty() ? options.output : run.csvPath();
        channel.setCollecting(QFileInfo(file).absoluteFilePath(), RunTexts::progress(at));
    };
    // Published once before the run starts, with empty progress, so a second start sees this run
    // at once.
    publish({});
    QObject::connect(&run, &AcquisitionRun::started, &run, [&](const RunProgress &at) {
        progress.started(at);
        publish(at);
    });
    QObject::connect(&run, &AcquisitionRun::advanced, &run, [&](const RunProgress &at) {
        progress.advanced(at);
        publish(at);
    });
    // Ends the progress line before printing, so the message is not mixed into it.
    QObject::connect(&run, &AcquisitionRun::recordNotWritten, &run, [&progress](const QString &path, const QString &reason) {
        progress.endLine();
        PrintLine(CollectConversation::oneLine(RunTexts::recordNotWritten(path, reason)));
    });
    // Bound to the loop as context: the report is stored and the loop quit, which also covers a
    // finish during start, checked before exec.
    QObject::connect(&run, &AcquisitionRun::finished, &loop, [&](const RunReport &ended) {
        report = ended;
        loop.quit();
    });
    // The first signal stops at the next step as a confirmed cancel does, the second at once.
    // Said at once: a page under way may keep the run a moment.
    UnixSignals signals_;
    bool stopAsked = false;
    // Only the first signal prints the notice, and only while running; every signal, the first
    // included, calls stop.
    QObject::connect(&signals_, &UnixSignals::terminationRequested, &run, [&] {
        if (!std::exchange(stopAsked, true) && run.isRunning()) {
            progress.endLine();
            PrintLine(QStringLiteral("停止しています。書き込み済みの行はファイルに残ります（もう一度 Ctrl+C で直ちに停止）。"));
        }
        run.stop();
    });

    // Starts as InterruptedFileGone so that a decision that does not continue falls straight to
    // startNew below.
    StartProblem problem = StartProblem::InterruptedFileGone;
    if (decision.continues) {
        problem = run.continueInterrupted(options.request);
        // The interrupted file is gone: a new run starts through startNew below, keeping the
        // interrupted run's encoding set above.
        if (problem == StartProblem::InterruptedFileGone) {
            PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), QString()))
                      + QStringLiteral(" 新しく取得します。"));
        } else if (problem != StartProblem::None && !options.resume) {
            // A file the run cannot prove it wrote is never cut nor replaced.
            PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), run.fileError()))
                      + QStringLiteral(" 新しく取得するには、別のファイルを --output に指定して --continue を付けずに実行してください。"));
            // Not unattended (options.resume off): the command ends here and leaves the file
            // untouched.
            return ExitCannotContinue;
        } else if (problem != StartProblem::None) {
            // Unattended, the file is left as it is and a new run starts under the name asked for.
            PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), run.fileError()))
                      + QStringLiteral(" 新しく取得します。"));
            intent.continueWhenPossible = false;
            // Decided again with continuing off, so the refusals are checked anew for a fresh
            // start.
            decision = run.decide(options.request, intent);
            if (const auto refusal = Refusal(decision, options)) {
                PrintLine(refusal->first);
                return refusal->second;
            }
            options.output = decision.output.path;
            // The encoding taken from the record above is dropped: the one asked for, or code page
            // 932.
            options.request.encoding = options.encoding.value_or(CsvEncoding::CodePage932);
            // Routes this case into the new-start path below.
            problem = StartProblem::InterruptedFileGone;
        }
    }
    if (problem == StartProblem::InterruptedFileGone) {
        // Where the window would ask, the command says what a new run does to the run left before.
        if (decision.interrupted && !decision.continues)
            PrintLine(CollectConversation::newRunInstead(decision)
                      + QStringLiteral("この条件で中断した取得%1の記録は、新しく始めるこの取得の記録に置き換わります。")
                            .arg(RunTexts::whereLeft(*decision.interrupted, decision.interrupted->record.csvPath, true)));
        problem = run.startNew(options.request, options.output);
    }
    if (problem != StartProblem::None) {
        PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), run.fileError())));
        // A folder as output is a usage error; any other start problem is a write failure.
        return problem == StartProblem::FileIsFolder ? ExitUsage : ExitWriteFailed;
    }
    // The report may already be set if the run finished while starting.
    if (!report)
        loop.exec();
    progress.endLine();

    std::optional<RunChanges> changes;
    if (options.compareWithPrevious || !options.compareWith.isEmpty())
        changes = ChangesAfterRun(*report, options.compareWith, records, options.force);
    const QStringList lines = CollectConversation::endLines(*report, changes);
    for (const QString &line : lines)
        PrintLine(line);
    // A long run, or one of the timer, ends with no one at the terminal; a stop asked for needs no call.
    if (report->outcome != RunOutcome::Cancelled) {
        // The last closing line also serves as the notice body.
        const auto [summary, body] = CollectConversation::notice(*report, lines.last());
        DesktopNotification().showBeforeExit(summary, body);
    }
    return CollectConversation::exitCode(*report);
}
