#include "collectcommand.h"

#include "collectoptions.h"
#include "terminalprogress.h"
#include "unattendeddialogs.h"

#include "run/progressrecord.h"
#include "shell/areadatabase.h"
#include "shell/singleinstance.h"
#include "shell/unixsignals.h"
#include "shell/webengineruns.h"
#include "webengine/browserprofile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

void PrintLine(const QString &line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Data lines of the file: its lines without the header.
qint64 LinesWritten(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(1 << 20).count('\n');
    return qMax<qint64>(0, lines - 1);
}

struct Ending
{
    CollectExit code;
    QString name;
};

Ending EndingOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed:
        return {ExitCompleted, QStringLiteral("完了")};
    case RunOutcome::Cancelled:
    case RunOutcome::Closing:
        return {ExitStopped, QStringLiteral("中断")};
    case RunOutcome::NoResponse:
        return {ExitNoResponse, QStringLiteral("応答なしで中断")};
    case RunOutcome::WriteFailed:
        return {ExitWriteFailed, QStringLiteral("書き込み失敗で中断")};
    case RunOutcome::Challenge:
        return {ExitChallenge, QStringLiteral("アクセス制限で中断")};
    case RunOutcome::ListNotFollowed:
        return {ExitListNotFollowed, QStringLiteral("一覧をたどれずに終了")};
    }
    return {ExitFailed, QString()};
}

bool SameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

int RunCollectCommand(const QStringList &arguments, const QString &programFolder)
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
    const CollectOptions &options = std::get<CollectOptions>(read);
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

    // The profile outlives the host of the browsers, and the host the run.
    BrowserProfile profile(BrowserProfile::defaultStoragePath());
    QWidget browserHost;
    browserHost.setAttribute(Qt::WA_DontShowOnScreen);
    browserHost.show();
    TerminalProgress progress;
    UnattendedDialogs dialogs(options.output, options.continueRun, [&progress](const QString &line) {
        progress.endLine();
        PrintLine(line);
    });
    const std::unique_ptr<AcquisitionRun> run = WebEngineRuns(profile)(progress, dialogs, &browserHost, origin);
    run->setProgressRecordPath(recordPath);

    std::optional<RunOutcome> outcome;
    QEventLoop loop;
    QObject::connect(run.get(), &AcquisitionRun::finished, &loop, [&](RunOutcome result) {
        outcome = result;
        loop.quit();
    });
    // The first signal stops at the next step as a confirmed cancel does, the second at once.
    // Said at once: a page under way may keep the run a moment.
    UnixSignals signals_;
    bool stopAsked = false;
    QObject::connect(&signals_, &UnixSignals::terminationRequested, run.get(), [&] {
        if (!std::exchange(stopAsked, true) && run->isRunning()) {
            progress.endLine();
            PrintLine(QStringLiteral("停止しています。書き込み済みの行はファイルに残ります（もう一度 Ctrl+C で直ちに停止）。"));
        }
        run->btnCancelClick();
    });

    run->btnActionClick(options.request);
    if (!run->isRunning() && !outcome)
        return ExitWriteFailed; // the file could not be made; the reason is printed
    if (!outcome)
        loop.exec();
    progress.endLine();

    const Ending ending = EndingOf(*outcome);
    if (*outcome == RunOutcome::Challenge)
        PrintLine(QStringLiteral("Lodorin のウィンドウを開き、右クリックメニューの「アクセス制限確認(&D)」で確認を通過してから、"
                                 "--continue を付けて続きから取得してください。"));
    PrintLine(QStringLiteral("%1: %2行, 読み込めなかったページ %3件, %4")
                  .arg(ending.name)
                  .arg(LinesWritten(run->csvPath()))
                  .arg(run->unreadPages())
                  .arg(QFileInfo(run->csvPath()).absoluteFilePath()));
    return ending.code;
}
