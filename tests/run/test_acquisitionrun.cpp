// The run through its typed interface alone: what it refuses to start, what
// it reports while it goes and when it ends, on scripted browsers and real files.
#include "run/acquisitionrun.h"
#include "run/progressrecord.h"

#include "fakebrowser.h"
#include "filesizelimit.h"
#include "interruptedrecord.h"
#include "pagemarkup.h"
#include "runoutcomeprinting.h"

#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace PageMarkup;

namespace {

// One run wired to two scripted browsers, one for result lists and one for detail pages, with
// spies on its three signals. The factory counts how often the run asks for browsers.
struct Rig
{
    FakeBrowser list;
    FakeBrowser detail;
    int browsersMade = 0;
    // The factory hands out pointers to the two members. Members are destroyed in reverse order,
    // so run goes before detail and list.
    AcquisitionRun run{[this](RequestGate &) {
                           ++browsersMade;
                           return std::pair<Browser *, Browser *>{&list, &detail};
                       },
                       QUrl(origin)};
    // The spies come after run, so they attach to a constructed object and are destroyed before
    // it.
    QSignalSpy started{&run, &AcquisitionRun::started};
    QSignalSpy advanced{&run, &AcquisitionRun::advanced};
    QSignalSpy finished{&run, &AcquisitionRun::finished};

    // A default report stands for a run that has not finished.
    RunReport report() const { return finished.isEmpty() ? RunReport{} : finished.last().at(0).value<RunReport>(); }
    // Only call this once advanced has fired at least once.
    RunProgress lastProgress() const { return advanced.last().at(0).value<RunProgress>(); }

    // The search of the current combination, up to a result page listing these entries.
    void search(int hits, const QStringList &entries)
    {
        // The steps follow the run's order: the list browser finishes loading, answers with the
        // search form, lands on the result address, then answers with a result list of the given
        // hit count.
        list.completeNavigation();
        list.answerPage(searchForm());
        list.arriveAt(QUrl(resultUrl()));
        list.answerPage(resultList(hits, entries));
    }
    void readDetail(const QString &name)
    {
        // Reading one detail page is one completed navigation followed by one answered page.
        detail.completeNavigation();
        detail.answerPage(lawyer(name));
    }
};

// By default one area and the first class are checked. That class name carries blanks, and the
// progress status shows it trimmed.
RunRequest Request(const QStringList &areas = {QStringLiteral("東京都")}, const QList<int> &classes = {0})
{
    RunRequest request;
    request.classNames = {QStringLiteral(" 弁護士 "), QStringLiteral("外国法事務弁護士"), QStringLiteral("沖縄特別会員")};
    request.checkedClasses = classes;
    request.checkedAreas = areas;
    return request;
}

} // namespace

// Registered so these types can serve as QTest data columns.
Q_DECLARE_METATYPE(StartProblem)
Q_DECLARE_METATYPE(StartIntent)
Q_DECLARE_METATYPE(StartRefusal)

class TestAcquisitionRun : public QObject
{
    Q_OBJECT

private:
    // Fresh for each test: init makes a new folder and rig, and cleanup destroys the rig while its
    // folder still exists.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Rig> rig;
    QString pathOf(const QString &name) const { return dir->filePath(name); }
    // Progress records are kept under progress inside the test folder, and every extra rig is
    // pointed at the same place.
    ProgressRecords records() const { return ProgressRecords(pathOf("progress")); }
    // The record path depends only on the request's conditions and the origin, so any rig can find
    // the record another rig left.
    QString recordOf(const RunRequest &request) const { return records().pathFor(ConditionsOf(request, QUrl(origin))); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        rig = std::make_unique<Rig>();
        rig->run.setPauseMs(0);
        rig->run.setProgressRecords(records());
    }
    void cleanup()
    {
        rig.reset();
        dir.reset();
    }

    // What asking for a run does, decided in one place for both fronts: the
    // record of these conditions and the file named, as they stand.
    void decisions_data()
    {
        QTest::addColumn<QString>("before"); // an interrupted run's record ("record", "old record", "damaged"), a file ("file")
        QTest::addColumn<RunRequest>("request");
        QTest::addColumn<StartIntent>("intent");
        QTest::addColumn<StartRefusal>("refusal");
        QTest::addColumn<bool>("continues");
        // Each intent below copies a base and changes one field, so every refusal traces back to
        // that field.
        const StartIntent toOut{QStringLiteral("out.csv")};
        const StartIntent continuing{QStringLiteral("out"), true};
        StartIntent otherEncoding = continuing;
        otherEncoding.encoding = CsvEncoding::Utf8;
        StartIntent continuingOld = continuing;
        continuingOld.continueOld = true;
        StartIntent replacing = toOut;
        replacing.replace = true;
        // Missing classes or areas are refused before records or files matter.
        QTest::newRow("no member class") << "" << Request({QStringLiteral("東京都")}, {}) << toOut << StartRefusal::NoClass << false;
        QTest::newRow("no area") << "" << Request({}) << toOut << StartRefusal::NoArea << false;
        QTest::newRow("a damaged record") << "damaged" << Request() << toOut << StartRefusal::RecordDamaged << false;
        QTest::newRow("a folder") << "" << Request() << StartIntent{QStringLiteral("folder/")} << StartRefusal::OutputIsFolder << false;
        QTest::newRow("a new run") << "" << Request() << toOut << StartRefusal::None << false;
        // An empty intent, as the window sends before its save dialog, is not refused even with a
        // record present, and nothing continues.
        QTest::newRow("the window, before its save dialog") << "record" << Request() << StartIntent{} << StartRefusal::None << false;
        // An existing output is refused unless replace is set.
        QTest::newRow("an existing file") << "file" << Request() << toOut << StartRefusal::OutputExists << false;
        QTest::newRow("an existing file, replaced") << "file" << Request() << replacing << StartRefusal::None << false;
        QTest::newRow("nothing to continue") << "" << Request() << continuing << StartRefusal::NothingToContinue << false;
        QTest::newRow("continued") << "record" << Request() << continuing << StartRefusal::None << true;
        // A continuation must name the interrupted run's own file and encoding.
        QTest::newRow("continued into another file")
            << "record" << Request() << StartIntent{QStringLiteral("other.csv"), true} << StartRefusal::NotTheInterruptedFile << false;
        QTest::newRow("continued in another encoding") << "record" << Request() << otherEncoding << StartRefusal::OtherEncoding << false;
        // A record dated 31 days back counts as old and is refused unless continueOld is set.
        QTest::newRow("an old record") << "old record" << Request() << continuing << StartRefusal::RecordOld << false;
        QTest::newRow("an old record, continued all the same") << "old record" << Request() << continuingOld << StartRefusal::None << true;
    }
    void decisions()
    {
        QFETCH(QString, before);
        QFETCH(RunRequest, request);
        QFETCH(StartIntent, intent);
        QFETCH(StartRefusal, refusal);
        QFETCH(bool, continues);
        // Relative intents such as out.csv and folder/ resolve against the current folder, so the
        // test moves into its own folder.
        QVERIFY(QDir::setCurrent(dir->path()));
        if (before.endsWith("record"))
            QVERIFY(RecordInterruptedRun(records(), pathOf("out.csv"), QStringLiteral("東京都")));
        if (before == "old record") {
            QFile record(recordOf(request));
            QVERIFY(record.open(QIODevice::ReadWrite));
            QVERIFY(record.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
        }
        if (before == "damaged") {
            // A folder where the record belongs cannot be read as a record, so it counts as
            // damaged.
            QVERIFY(QDir().mkpath(recordOf(request)));
        }
        if (before == "file") {
            QFile file(pathOf("out.csv"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const StartDecision decision = rig->run.decide(request, intent);
        QCOMPARE(decision.refusal, refusal);
        QCOMPARE(decision.continues, continues);
        QCOMPARE(decision.interrupted.has_value(), before.endsWith("record") && refusal != StartRefusal::NoClass);
        QCOMPARE(decision.damaged.has_value(), before == "damaged");
        // decide only inspects and never asks for browsers.
        QCOMPARE(rig->browsersMade, 0);
    }

    // A run that cannot start says why, makes no browser and writes nothing.
    void refusedStarts_data()
    {
        QTest::addColumn<RunRequest>("request");
        QTest::addColumn<QString>("file");
        QTest::addColumn<StartProblem>("problem");
        // The folders folder.csv and folder are made by the test body before each row runs.
        QTest::newRow("folder missing") << Request() << "missing/out.csv" << StartProblem::FileNotCreated;
        QTest::newRow("a folder named out.csv") << Request() << "folder.csv" << StartProblem::FileIsFolder;
        QTest::newRow("a folder") << Request() << "folder" << StartProblem::FileIsFolder;
        // A path ending in a slash counts as a folder even though none exists there.
        QTest::newRow("a path ending in /") << Request() << "new/" << StartProblem::FileIsFolder;
    }
    void refusedStarts()
    {
        QFETCH(RunRequest, request);
        QFETCH(QString, file);
        QFETCH(StartProblem, problem);
        QVERIFY(QDir(dir->path()).mkdir("folder.csv"));
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        // startNew gives its answer at once, and a refused start emits no started signal.
        QCOMPARE(rig->run.startNew(request, pathOf(file)), problem);
        QVERIFY(!rig->run.isRunning());
        QCOMPARE(rig->browsersMade, 0);
        QCOMPARE(rig->started.size(), 0);
        // The refusal comes before any progress record is written.
        QVERIFY(!QFile::exists(pathOf("progress")));
        if (problem == StartProblem::FileNotCreated)
            QVERIFY(!rig->run.fileError().isEmpty());
        // Nothing made, nothing hidden in a folder.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"folder", "folder.csv"}));
        QVERIFY(QDir(pathOf("folder.csv")).isEmpty());
        if (problem == StartProblem::FileIsFolder)
            QCOMPARE(rig->run.csvPath(), QDir::cleanPath(pathOf(file)));
    }

    // Started, advanced through two combinations, finished with its counts.
    void completedRunReportsItsCounts()
    {
        // Two areas with one class make two combinations, and the output name out gets .csv added.
        QCOMPARE(rig->run.startNew(Request({QStringLiteral("東京都"), QStringLiteral("大阪府")}), pathOf("out")),
                 StartProblem::None);
        QCOMPARE(rig->run.csvPath(), pathOf("out.csv"));
        QCOMPARE(rig->started.size(), 1);
        const RunProgress first = rig->started.first().at(0).value<RunProgress>();
        QCOMPARE(first.combination, 1);
        QCOMPARE(first.combinations, 2);
        // The record is written at the start, before any page is read.
        QVERIFY(QFile::exists(recordOf(Request({QStringLiteral("東京都"), QStringLiteral("大阪府")}))));

        rig->search(2, {detail(1), detail(2)});
        rig->readDetail(QStringLiteral("一"));
        // The class name is reported trimmed.
        QCOMPARE(rig->lastProgress().status.className, QStringLiteral("弁護士"));
        QCOMPARE(rig->lastProgress().status.area, QStringLiteral("東京都"));
        QCOMPARE(rig->lastProgress().status.entriesDone, 1);
        QCOMPARE(rig->lastProgress().status.hitCount, 2);
        // The second page fails for good: unread, and the walk goes on.
        for (int attempt = 1; attempt <= 3; ++attempt)
            rig->detail.completeNavigation(false, 500);
        // The next combination shows itself before its search.
        QCOMPARE(rig->lastProgress().combination, 2);
        // The status is cleared when the next combination begins, before its search.
        QVERIFY(rig->lastProgress().status.className.isEmpty());
        rig->search(1, {detail(3)});
        rig->readDetail(QStringLiteral("三"));

        QCOMPARE(rig->finished.size(), 1);
        const RunReport report = rig->report();
        QCOMPARE(report.outcome, RunOutcome::Completed);
        QCOMPARE(report.path, pathOf("out.csv"));
        // Three entries give two lines, because the page that failed writes no line.
        QCOMPARE(report.linesWritten, 2);
        QCOMPARE(report.unreadPages, 1);
        QVERIFY(!report.listChanged);
        QVERIFY(report.errorReason.isEmpty());
        // The page not read is named beside the file, and can still be read.
        QCOMPARE(report.unreadListPath, pathOf("out_未取得.txt"));
        QFile unread(report.unreadListPath);
        QVERIFY(unread.open(QIODevice::ReadOnly));
        QCOMPARE(unread.readAll(), detail(2).toUtf8() + '\n');
        // With a page unread, the record is kept although the outcome is Completed, so the run can
        // still be continued.
        QVERIFY(rig->run.decide(Request({QStringLiteral("東京都"), QStringLiteral("大阪府")})).interrupted.has_value());
    }

    // A page not read is read in its place when the run is continued: the file
    // ends as an uninterrupted run's.
    void continuationReadsAnUnreadPageInItsPlace()
    {
        const RunRequest request = Request({QStringLiteral("東京都"), QStringLiteral("大阪府")});
        // Both runs follow the same scripted walk. secondFails makes detail 2 fail three times,
        // here with code -102, instead of being read.
        const auto walk = [](Rig &rig, bool secondFails) {
            rig.search(2, {detail(1), detail(2)});
            rig.readDetail(QStringLiteral("一"));
            if (secondFails) {
                for (int attempt = 1; attempt <= 3; ++attempt)
                    rig.detail.completeNavigation(false, -102);
            } else {
                rig.readDetail(QStringLiteral("二"));
            }
            rig.search(1, {detail(3)});
            rig.readDetail(QStringLiteral("三"));
        };
        // whole sets no progress records and produces the file an uninterrupted run would write.
        Rig whole;
        whole.run.setPauseMs(0);
        QCOMPARE(whole.run.startNew(request, pathOf("whole.csv")), StartProblem::None);
        walk(whole, false);
        QCOMPARE(whole.report().outcome, RunOutcome::Completed);

        QCOMPARE(rig->run.startNew(request, pathOf("out.csv")), StartProblem::None);
        walk(*rig, true);
        QCOMPARE(rig->report().unreadPages, 1);
        QVERIFY(QFile::exists(pathOf("out_未取得.txt")));

        Rig again;
        again.run.setPauseMs(0);
        again.run.setProgressRecords(records());
        QCOMPARE(again.run.continueInterrupted(request), StartProblem::None);
        // Back in Tokyo, after the first entry: the page not read, then the rest once more.
        again.search(2, {detail(1), detail(2)});
        // Only detail 2 is navigated: entry 1 is already in the file, and the unread page is read
        // before the next combination.
        QCOMPARE(again.detail.navigations(), QStringList{detail(2)});
        again.readDetail(QStringLiteral("二"));
        again.search(1, {detail(3)});
        again.readDetail(QStringLiteral("三"));
        QCOMPARE(again.report().outcome, RunOutcome::Completed);
        QCOMPARE(again.report().unreadPages, 0);
        QCOMPARE(again.report().linesWritten, 3);
        // Equal bytes show that the retried line landed in list order and was not appended at the
        // end.
        QCOMPARE(FileBytes(pathOf("out.csv")), FileBytes(pathOf("whole.csv")));
        // A completion with nothing left unread removes the record.
        QVERIFY(!QFile::exists(recordOf(request)));
        // The list of pages not read is gone with them.
        QVERIFY(!QFile::exists(pathOf("out_未取得.txt")));
    }

    // A continuation that found the list changed and was stopped again: the
    // continuation after it still says so when it completes.
    void listChangeOutlivesTheContinuationThatSawIt()
    {
        QCOMPARE(rig->run.startNew(Request(), pathOf("out.csv")), StartProblem::None);
        rig->search(3, {detail(1), detail(2), detail(3)});
        rig->readDetail(QStringLiteral("一"));
        rig->run.stopForClose();

        // moved puts detail 0 in front, shifting each entry one place, so positions no longer
        // match the record.
        const QStringList moved{detail(0), detail(1), detail(2), detail(3)};
        Rig second;
        second.run.setPauseMs(0);
        second.run.setProgressRecords(records());
        QCOMPARE(second.run.continueInterrupted(Request()), StartProblem::None);
        second.search(4, moved);
        second.readDetail(QStringLiteral("二"));
        second.run.stopForClose();
        // The shift is noticed and reported as listChanged even though this continuation was
        // stopped.
        QVERIFY(second.report().listChanged);

        Rig third;
        third.run.setPauseMs(0);
        third.run.setProgressRecords(records());
        QCOMPARE(third.run.continueInterrupted(Request()), StartProblem::None);
        third.search(4, moved);
        // Entries 1 and 2 are still known as done despite the shift, so only detail 3 is read.
        QCOMPARE(third.detail.navigations(), QStringList{detail(3)});
        third.readDetail(QStringLiteral("三"));
        QCOMPARE(third.report().outcome, RunOutcome::Completed);
        // listChanged is kept in the record across the stop, so the run that completes still
        // reports it.
        QVERIFY(third.report().listChanged);
    }

    // Stopped at its next step, the run keeps its record for a continuation,
    // which counts the lines already in the file.
    void stoppedRunContinuesInItsFile()
    {
        QCOMPARE(rig->run.startNew(Request(), pathOf("out.csv")), StartProblem::None);
        rig->search(3, {detail(1), detail(2), detail(3)});
        // The navigation completes, but the page is not answered yet.
        rig->detail.completeNavigation();
        rig->run.stop(); // the page text is under way: it is read first
        // stop waits for the page text under way, so the run is still going.
        QVERIFY(rig->run.isRunning());
        rig->detail.answerPage(lawyer(QStringLiteral("一")));
        // The answered page is still written before the run ends as Cancelled.
        QCOMPARE(rig->report().outcome, RunOutcome::Cancelled);
        QCOMPARE(rig->report().linesWritten, 1);
        QVERIFY(rig->run.decide(Request()).interrupted.has_value());
        // The record belongs to these conditions only, so another area finds none.
        QVERIFY(!rig->run.decide(Request({QStringLiteral("大阪府")})).interrupted.has_value());

        Rig again;
        again.run.setPauseMs(0);
        again.run.setProgressRecords(records());
        QCOMPARE(again.run.continueInterrupted(Request()), StartProblem::None);
        again.search(3, {detail(1), detail(2), detail(3)});
        // The continuation counts the line already in the file and starts at entry 2.
        QCOMPARE(again.detail.navigations(), QStringList{detail(2)});
        again.readDetail(QStringLiteral("二"));
        again.readDetail(QStringLiteral("三"));
        QCOMPARE(again.report().outcome, RunOutcome::Completed);
        // linesWritten counts the lines from both runs together.
        QCOMPARE(again.report().linesWritten, 3);
    }

    // Runs of other conditions, started and completed meanwhile, forget no
    // interrupted run: each continues in its own file.
    void otherWorkForgetsNothing()
    {
        const RunRequest tokyo = Request();
        const RunRequest osaka = Request({QStringLiteral("大阪府")});
        QCOMPARE(rig->run.startNew(tokyo, pathOf("tokyo.csv")), StartProblem::None);
        rig->search(2, {detail(1), detail(2)});
        rig->readDetail(QStringLiteral("一"));
        rig->run.stopForClose();

        Rig other;
        other.run.setPauseMs(0);
        other.run.setProgressRecords(records());
        // The Osaka conditions have no record of their own.
        QVERIFY(!other.run.decide(osaka).interrupted);
        QCOMPARE(other.run.startNew(osaka, pathOf("osaka.csv")), StartProblem::None);
        other.search(1, {detail(7)});
        other.readDetail(QStringLiteral("七"));
        QCOMPARE(other.report().outcome, RunOutcome::Completed);
        // Completing the other run removes only its own record.
        QVERIFY(!QFile::exists(recordOf(osaka)));

        Rig again;
        again.run.setPauseMs(0);
        again.run.setProgressRecords(records());
        // The Tokyo record still names its own file.
        QCOMPARE(again.run.decide(tokyo).interrupted->record.csvPath, pathOf("tokyo.csv"));
        QCOMPARE(again.run.continueInterrupted(tokyo), StartProblem::None);
        again.search(2, {detail(1), detail(2)});
        QCOMPARE(again.detail.navigations(), QStringList{detail(2)});
        again.readDetail(QStringLiteral("二"));
        QCOMPARE(again.report().outcome, RunOutcome::Completed);
        QCOMPARE(again.report().linesWritten, 2);
        // With both runs complete, no record is left.
        QVERIFY(records().all().isEmpty());
    }

    // The first stop waits for the awaited text, and the second ends the run at once as Cancelled.
    void stopAskedTwiceEndsAtOnce()
    {
        QCOMPARE(rig->run.startNew(Request(), pathOf("out.csv")), StartProblem::None);
        rig->list.completeNavigation(); // its text is awaited
        rig->run.stop();
        QVERIFY(rig->run.isRunning());
        rig->run.stop();
        QVERIFY(!rig->run.isRunning());
        QCOMPARE(rig->report().outcome, RunOutcome::Cancelled);
    }

    void interruptedFileGone()
    {
        QCOMPARE(rig->run.startNew(Request(), pathOf("out.csv")), StartProblem::None);
        rig->run.stopForClose();
        // stopForClose ends the run at once with outcome Closing and keeps the record.
        QCOMPARE(rig->report().outcome, RunOutcome::Closing);
        QVERIFY(QFile::remove(pathOf("out.csv")));
        // A continuation whose file has been removed is refused and does not start.
        QCOMPARE(rig->run.continueInterrupted(Request()), StartProblem::InterruptedFileGone);
        QVERIFY(!rig->run.isRunning());
    }

    // A line the disk refuses ends the run with the reason.
    void writeFailureCarriesItsReason()
    {
        QCOMPARE(rig->run.startNew(Request(), pathOf("out.csv")), StartProblem::None);
        rig->search(1, {detail(1)});
        {
            // The limit is the file's current size, so the first line written fails. The limit
            // lasts only while this block runs.
            const FileSizeLimit limit(QFileInfo(pathOf("out.csv")).size());
            rig->readDetail(QStringLiteral("山田太郎"));
        }
        QCOMPARE(rig->report().outcome, RunOutcome::WriteFailed);
        // The refused line is not counted.
        QCOMPARE(rig->report().linesWritten, 0);
        QVERIFY2(!rig->report().errorReason.isEmpty(), "no reason");
    }
};

QTEST_GUILESS_MAIN(TestAcquisitionRun)
#include "test_acquisitionrun.moc"
