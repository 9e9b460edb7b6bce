// What a run of the month starts with: {date} in the file's name, and
// --resume, which continues where --continue would and starts anew otherwise.
#include "run/startdecision.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sort index and start entry keep their defaults, so only mode, class and area key this record.
RunConditions Conditions()
{
    RunConditions conditions;
    conditions.mode = CsvMode::Lawyer;
    conditions.classList = {0};
    conditions.areaList = {QStringLiteral("宮城県")};
    return conditions;
}

// This start date is passed through intent.startDate, so {date} expands to it rather than to the
// clock's day, and every expected file name is written for it. The record's age, by contrast, is
// set from the real clock.
const QDate today(2026, 5, 1);

} // namespace

// This lets StartRefusal be a column of the data table.
Q_DECLARE_METATYPE(StartRefusal)

class TestStartDecision : public QObject
{
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
};

void TestStartDecision::decides_data()
{
    QTest::addColumn<QString>("left");      // the interrupted run's file, in the test's folder; empty: none
    QTest::addColumn<int>("leftDaysAgo");   // when its record was last written
    QTest::addColumn<QString>("output");    // as asked for
    QTest::addColumn<bool>("resume");       // else --continue
    QTest::addColumn<QString>("existing");  // a file there already
    QTest::addColumn<StartRefusal>("refusal");
    QTest::addColumn<bool>("continues");
    QTest::addColumn<StartRefusal>("notContinued");
    QTest::addColumn<QString>("file");      // the run's file, in the test's folder

    const StartRefusal none = StartRefusal::None;
    QTest::newRow("--resume, nothing left: a new run under the day's name")
        << "" << 0 << "名簿/弁護士リスト_{date}.csv" << true << "" << none << false << StartRefusal::NothingToContinue
        << "名簿/弁護士リスト_2026-05-01.csv";
    // The asked-for name lacks ".csv" yet still matches the file left behind, which has it, and
    // the run keeps that file's earlier date.
    QTest::newRow("--resume, left on an earlier day: continued under the name it started with")
        << "名簿/弁護士リスト_2026-04-30.csv" << 1 << "名簿/弁護士リスト_{date}" << true << "" << none << true << none
        << "名簿/弁護士リスト_2026-04-30.csv";
    QTest::newRow("--continue, the same")
        << "名簿/弁護士リスト_2026-04-30.csv" << 1 << "名簿/弁護士リスト_{date}.csv" << false << "" << none << true
        << none << "名簿/弁護士リスト_2026-04-30.csv";
    // Under --resume a file that does not match is only the reason in notContinued, and the run
    // starts anew without a refusal.
    QTest::newRow("--resume, another file left: a new run")
        << "名簿/大阪_2026-04-30.csv" << 1 << "名簿/弁護士リスト_{date}.csv" << true << "" << none << false
        << StartRefusal::NotTheInterruptedFile << "名簿/弁護士リスト_2026-05-01.csv";
    // Under --continue the same mismatch, here only a different folder, is a refusal instead.
    QTest::newRow("--continue, the day's name in another folder: refused")
        << "古い/弁護士リスト_2026-04-30.csv" << 1 << "名簿/弁護士リスト_{date}.csv" << false << ""
        << StartRefusal::NotTheInterruptedFile << false << none << "名簿/弁護士リスト_2026-05-01.csv";
    // The date part of the left name is no real calendar day, so the name does not match the
    // {date} pattern.
    QTest::newRow("--resume, no date where {date} stands: a new run")
        << "名簿/弁護士リスト_2026-02-30.csv" << 1 << "名簿/弁護士リスト_{date}.csv" << true << "" << none << false
        << StartRefusal::NotTheInterruptedFile << "名簿/弁護士リスト_2026-05-01.csv";
    QTest::newRow("--resume, left by the collection a month before: a new run")
        << "名簿/弁護士リスト_2026-03-31.csv" << ProgressRecords::OldAfterDays + 1 << "名簿/弁護士リスト_{date}.csv" << true
        << "" << none << false << StartRefusal::RecordOld << "名簿/弁護士リスト_2026-05-01.csv";
    // Continuing fails with NothingToContinue, and the new run is then refused because its file
    // already exists.
    QTest::newRow("--resume, the day's file there already: refused as any new run")
        << "" << 0 << "名簿/弁護士リスト_{date}.csv" << true << "名簿/弁護士リスト_2026-05-01.csv"
        << StartRefusal::OutputExists << false << StartRefusal::NothingToContinue << "名簿/弁護士リスト_2026-05-01.csv";
}

void TestStartDecision::decides()
{
    QFETCH(QString, left);
    QFETCH(int, leftDaysAgo);
    QFETCH(QString, output);
    QFETCH(bool, resume);
    QFETCH(QString, existing);
    QFETCH(StartRefusal, refusal);
    QFETCH(bool, continues);
    QFETCH(StartRefusal, notContinued);
    QFETCH(QString, file);
    QTemporaryDir folder;
    const ProgressRecords records(folder.filePath("progress"));
    // Only the output folder is made. The left file itself is never created, so the decision uses
    // the record alone.
    QVERIFY(QDir(folder.path()).mkpath("名簿"));
    if (!left.isEmpty()) {
        const QString path = records.pathFor(Conditions());
        ProgressRecord record = ProgressRecord::ofRun(folder.filePath(left), Conditions());
        record.digest = QByteArray(32, 'x'); // a record of a file, as a run writes it
        QVERIFY(WriteProgressRecord(path, record));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadWrite));
        // The record's modification time is moved back to make it leftDaysAgo old.
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addDays(-leftDaysAgo), QFileDevice::FileModificationTime));
    }
    if (!existing.isEmpty()) {
        QFile there(folder.filePath(existing));
        // Opening the file write-only creates it empty, and it closes when "there" goes out of
        // scope.
        QVERIFY(there.open(QIODevice::WriteOnly));
    }
    StartIntent intent;
    intent.output = folder.filePath(output);
    // The two flags are always opposite, so each row asks for exactly one of --continue and
    // --resume.
    intent.continueRun = !resume;
    intent.continueWhenPossible = resume;
    intent.startDate = today;
    const StartDecision decision = DecideStart(records, Conditions(), intent);
    QCOMPARE(decision.refusal, refusal);
    QCOMPARE(decision.continues, continues);
    QCOMPARE(decision.notContinued, notContinued);
    QCOMPARE(decision.output.path, folder.filePath(file));
}

QTEST_GUILESS_MAIN(TestStartDecision)
#include "test_startdecision.moc"
