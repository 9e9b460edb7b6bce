#include "collectcommand.h"

#include "collectconversation.h"
#include "collectoptions.h"
#include "terminalprogress.h"

#include "run/progressrecord.h"
#include "run/runtexts.h"
#include "platform/areadatabase.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>

namespace {

void PrintLine(const QString &line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

bool SameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

int RunCollectCommand(const QStringList &arguments, const QString &programFolder, const CollectBrowsers &browsers)
{
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(CollectHelp().toLocal8Bit().constData(), stdout);
        return ExitCompleted;
    }
    const ConditionsFiles files = ConditionsFiles::of(programFolder);
    const QString recordPath = files.progressRecord();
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

    if (options.continueRun) {
        const std::optional<ProgressRecord> record = ReadProgressRecord(recordPath);
        if (!record || !record->sameConditions(ConditionsOf(options.request, origin))) {
            PrintLine(QStringLiteral("この条件で中断した取得の記録がないため、続きから取得できません。"));
            return ExitNothingToContinue;
        }
        if (!SameFile(record->csvPath, options.output)) {
            PrintLine(QStringLiteral("中断した取得のファイルは %1 です。--output に同じファイルを指定してください。")
                          .arg(record->csvPath));
            return ExitUsage;
        }
        // The file keeps its encoding, and so does a new run in its place when it is gone.
        if (options.encoding && *options.encoding != record->encoding) {
            PrintLine(QStringLiteral("中断した取得のファイル %1 の文字コードは %2 です。"
                                     "--encoding を付けないか、--encoding %2 を指定してください。")
                          .arg(record->csvPath, CsvEncodingName(record->encoding)));
            return ExitUsage;
        }
        options.request.encoding = record->encoding;
    }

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
    run.setProgressRecordPath(recordPath);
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
    if (problem == StartProblem::InterruptedFileGone)
        problem = run.startNew(options.request, options.output);
    if (problem != StartProblem::None) {
        PrintLine(CollectConversation::oneLine(RunTexts::startProblem(problem, run.csvPath(), run.fileError())));
        return problem == StartProblem::NoClass || problem == StartProblem::NoArea ? ExitUsage : ExitWriteFailed;
    }
    if (!report)
        loop.exec();
    progress.endLine();

    for (const QString &line : CollectConversation::endLines(*report))
        PrintLine(line);
    return CollectConversation::exitCode(report->outcome);
}
