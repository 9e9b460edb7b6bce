/*
 * Builds a test bed for the window's conversation with a real AcquisitionRun. A Rig joins two
 * FakeBrowsers that share one journal, a RecordingWindow, ScriptedDialogs and a
 * WindowConversation, and spies on the run's finished signal. ConversationFixture gives each test
 * a temporary folder and a fresh Rig through makeRig and removeRig. It then drives the browsers
 * step by step with completeNavigation, answerPage and arriveAt, carrying a one-combination run to
 * a chosen Ending. File names and dialog answers are queued before the conversation asks for them.
 */
#pragma once

// The window's conversation about a run: the real run on scripted browsers,
// with the questions answered and what the window shows recorded.
#include "shell/windowconversation.h"
#include "driving/directorypages.h"
#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "run/progressrecord.h"
#include "shell/runwindow.h"

#include "fakebrowser.h"
#include "filesizelimit.h"
#include "pagemarkup.h"
#include "runoutcomeprinting.h"
#include "scripteddialogs.h"

#include "filebytes.h"
#include "messages/runtexts.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace PageMarkup;

// These are the texts tests expect the run to show: the running status, the question asked on
// cancel, and the line added to say that pressing fetch with the same conditions continues.
inline const QString runningStatus = QStringLiteral("ページ情報を取得中です。しばらくお待ちください。");
inline const QString cancelQuestion = QStringLiteral("取得処理を終了します。\nよろしいですか？");
inline const QString continueWay = QStringLiteral("\n同じ条件のまま「取得」を押すと、続きから取得できます。");

// Remembers what the run showed in the window, in order.
struct RecordingWindow : RunWindow
{
    // Each override appends one line named after its call, so a test can compare the whole
    // sequence as one list.
    void showRunning(const QString &status) override { calls << QStringLiteral("running ") + status; }
    void restoreCursor() override { calls << QStringLiteral("restoreCursor"); }
    void showIdle() override { calls << QStringLiteral("idle"); }
    void showStatus(const QString &text) override { calls << QStringLiteral("status ") + text; }
    void showProgress(int value, int maximum) override
    {
        calls << QStringLiteral("progress %1/%2").arg(value).arg(maximum);
    }
    void showTimeLeft(const QString &text) override { calls << QStringLiteral("timeLeft ") + text; }
    void beep() override { calls << QStringLiteral("beep"); }
    void flash() override { calls << QStringLiteral("flash"); }
    void notify(const QString &summary, const QString &body) override
    {
        calls << QStringLiteral("notify ") + summary + QStringLiteral(" | ") + body;
    }
    void openFile(const QString &path) override { calls << QStringLiteral("open ") + path; }
    void openAccessCheck() override { calls << QStringLiteral("accessCheck"); }

    QStringList withPrefix(const QString &prefix) const { return CallsWithPrefix(calls, prefix); }

    QStringList calls;
};

// Members are built in declaration order. The journal comes before the browsers that take its
// address, and the run comes before the conversation and the spy that refer to it.
struct Rig
{
    QStringList journal;
    FakeBrowser list{QStringLiteral("list"), &journal};
    FakeBrowser detail{QStringLiteral("detail"), &journal};
    RecordingWindow window;
    ScriptedDialogs dialogs;
    // The run's browser factory ignores the gate and always hands back the Rig's two fake
    // browsers.
    AcquisitionRun run{[this](RequestGate &) { return std::pair<Browser *, Browser *>{&list, &detail}; }, QUrl(origin)};
    WindowConversation conversation{run, window, dialogs};
    QSignalSpy finished{&run, &AcquisitionRun::finished};

    // With no pause between steps, a test need not wait between pages.
    Rig() { run.setPauseMs(0); }

    QList<RunOutcome> outcomes() const
    {
        QList<RunOutcome> result;
        // The first argument of each finished emission is read as a RunReport, keeping one outcome
        // per run in order.
        for (const QList<QVariant> &arguments : finished)
            result << arguments.at(0).value<RunReport>().outcome;
        return result;
    }
    // What the dialogs were asked to show, one line each.
    QStringList said() const
    {
        QStringList result;
        for (const ScriptedDialogs::Shown &shown : dialogs.shown)
            result << shown.kind + u' ' + shown.caption + (shown.defaultNo ? QStringLiteral(" (No)") : QString())
                          + QStringLiteral(": ") + shown.text;
        return result;
    }
};

inline RunRequest Request(CsvMode mode, const QList<int> &classes, const QString &prefix, const QStringList &areas)
{
    RunRequest request;
    request.mode = mode;
    // There are three class names for each mode, and checkedClasses holds indexes into this list.
    request.classNames = mode == CsvMode::Lawyer
                             ? QStringList{QStringLiteral("弁護士"), QStringLiteral("外国法事務弁護士"), QStringLiteral("沖縄特別会員")}
                             : QStringList{QStringLiteral("弁護士法人"), QStringLiteral("外国法事務弁護士法人"), QStringLiteral("弁護士共同法人")};
    request.checkedClasses = classes;
    request.areaPrefix = prefix;
    request.checkedAreas = areas;
    return request;
}

// Class 0 and a single area with no prefix make exactly one search.
inline RunRequest OneCombination(CsvMode mode = CsvMode::Lawyer)
{
    return Request(mode, {0}, QString(), {QStringLiteral("東京都")});
}

inline QByteArray LineBytes(const QStringList &values, CsvEncoding encoding = CsvEncoding::CodePage932)
{
    const QString line = CsvLine(values);
    // These are the bytes of one CSV line as the run writes it, in code page 932 unless UTF-8 is
    // asked for, ended with CRLF.
    return (encoding == CsvEncoding::Utf8 ? line.toUtf8() : EncodeCodePage932(line)) + "\r\n";
}

// How a run of one combination is brought to its end.
enum Ending {
    CompletedWithRows,
    CompletedWithUnreadPage,   // the first detail page never loads
    CompletedFileGone,         // the output file is deleted before the run ends
    CompletedWithoutRows,
    ChallengePage,
    NoResponse,
    WriteRefused,
    CancelledTwice,            // both questions answered as the test's answers say
    WindowClosing,
};

// These let the types be columns of QTest data tables.
Q_DECLARE_METATYPE(CsvMode)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(RunRequest)

class ConversationFixture
{
protected:
    // Before each test: a folder of its own, and a run that keeps its record
    // there, as in the program, so the window says how an interrupted run goes on.
    void makeRig()
    {
        // The folder must exist before the Rig, because records() takes its path from dir.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        rig = std::make_unique<Rig>();
        rig->run.setProgressRecords(records());
    }

    void removeRig()
    {
        // The Rig goes first, so the run is gone before the folder holding its record is removed.
        rig.reset();
        dir.reset();
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Rig> rig;

    QString pathOf(const QString &name) const { return dir->filePath(name); }

    void start(const RunRequest &request, const QString &fileName = QStringLiteral("out.csv"))
    {
        // The queued name is what the dialogs give when the conversation asks where to save.
        rig->dialogs.fileNames.enqueue(pathOf(fileName));
        rig->conversation.start(request);
    }

    // One combination from its search form to a result page without hits.
    void searchWithoutHits()
    {
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultList(0, {}));
    }

    void readDetail(const QString &name) { readDetail(CsvMode::Lawyer, name); }
    void readDetail(CsvMode mode, const QString &name)
    {
        rig->detail.completeNavigation();
        rig->detail.answerPage(mode == CsvMode::Lawyer ? lawyer(name) : corporation());
    }

    bool detailRequested(int count)
    {
        // This waits, with qWaitFor's default timeout, until the detail browser has made exactly
        // "count" navigations, and it is false on timeout.
        return QTest::qWaitFor([&] { return rig->detail.navigations().size() == count; });
    }

    // A lawyer run of one combination whose result page lists two detail pages.
    void runTo(Ending ending, CsvMode mode, const QString &fileName = QStringLiteral("out.csv"))
    {
        // A one-millisecond step timeout lets the first unanswered page end the run, which the
        // test then waits for.
        if (ending == NoResponse)
            rig->run.setStepTimeoutMs(1);
        start(OneCombination(mode), fileName);
        if (ending == NoResponse) {
            QVERIFY(QTest::qWaitFor([&] { return !rig->run.isRunning(); }));
            return;
        }
        if (ending == WindowClosing) {
            // The close comes straight after start, before any page has been answered.
            rig->run.stopForClose();
            return;
        }
        rig->list.completeNavigation();
        if (ending == CancelledTwice) {
            rig->conversation.cancel();
            rig->conversation.cancel();
            return;
        }
        if (ending == ChallengePage) {
            rig->list.answerPage(challenge());
            return;
        }
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        if (ending == CompletedWithoutRows) {
            rig->list.answerPage(resultList(0, {}));
            return;
        }
        // The result list names two detail pages, so the run reads two entries.
        rig->list.answerPage(resultList(2, {detail(1), detail(2)}, QString(), mode));
        if (ending == WriteRefused) {
            // The limit is the output's present size and is held only while the first detail page
            // is answered. The object ends at return.
            const FileSizeLimit limit(QFileInfo(rig->run.csvPath()).size());
            readDetail(QStringLiteral("山田太郎"));
            return;
        }
        if (ending == CompletedWithUnreadPage) {
            // Three failed loads are all for the first detail page. The run then goes on to the
            // second page, so the wait below is for navigation 4, not 2.
            for (int attempt = 1; attempt <= 3; ++attempt) {
                QVERIFY(detailRequested(attempt));
                rig->detail.completeNavigation(false);
            }
        } else {
            readDetail(mode, QStringLiteral("山田太郎"));
        }
        QVERIFY(detailRequested(ending == CompletedWithUnreadPage ? 4 : 2));
        if (ending == CompletedFileGone)
            QVERIFY(QFile::remove(rig->run.csvPath()));
        readDetail(mode, QStringLiteral("佐藤花子"));
    }

    // Every event either browser could still send after the end of a run.
    void sendLateEvents()
    {
        // These events come after the run has ended. A test checks afterwards that none of them
        // changes the window or the files.
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.answerPage(resultList(1, {detail(9)}));
        rig->detail.completeNavigation();
        rig->detail.answerPage(lawyer(QStringLiteral("迷子")));
        QTest::qWait(20); // lets any timer left behind fire
    }

    void verifyNothingStarted()
    {
        // Window, list browser and detail browser must all have recorded no call.
        QVERIFY(!rig->run.isRunning());
        QCOMPARE(rig->window.calls, QStringList());
        QCOMPARE(rig->list.calls, QStringList());
        QCOMPARE(rig->detail.calls, QStringList());
    }

    ProgressRecords records() const { return ProgressRecords(pathOf(QStringLiteral("progress"))); }
    // The record of a run of OneCombination().
    QString recordPath() const { return records().pathFor(ConditionsOf(OneCombination(), QUrl(origin))); }

    // A run of one combination, two entries listed, interrupted by a cancel after the first.
    void interruptAfterFirstEntry()
    {
        rig->run.setProgressRecords(records());
        start(OneCombination());
        rig->list.completeNavigation();
        rig->list.answerPage(searchForm());
        rig->list.arriveAt(QUrl(resultUrl()));
        rig->list.answerPage(resultList(2, {detail(1), detail(2)}));
        readDetail(QStringLiteral("山田太郎"));
        // Two "yes" answers are queued before the two cancels, so whatever the conversation asks
        // is answered.
        rig->dialogs.answers.enqueue(true);
        rig->dialogs.answers.enqueue(true);
        rig->conversation.cancel();
        rig->conversation.cancel();
        // The run stops after one of its two entries was read.
        QVERIFY(!rig->run.isRunning());
    }
};
