// The month's collection as the timer runs it, with the real lodorin collect
// against the imitation site: a dated file a month, --resume continuing a run
// left or starting anew, and the change list against the month before.
#include "collectprogram.h"
#include "runfixture.h"
#include "siteeditions.h"
#include "sitecsv.h"

#include "areas/areadatabase.h"
#include "extraction/csvoutput.h"
#include "run/progressrecords.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDate>

#include <csignal>

namespace {

const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
const QStringList miyagi{"--class", "弁護士", "--area", "宮城県"};

// Answers Notify as a desktop's notification service does, and keeps the bodies.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;
public slots:
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &body, const QStringList &,
                const QVariantMap &, int)
    {
        bodies.append(body);
        return uint(bodies.size());
    }
};

// A run of these arguments stopped by SIGINT once it has written two lines.
void Leave(const CollectProgram &program, const QStringList &arguments)
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    program.start(process, QStringList{"collect"} + arguments);
    const QString file = arguments.last();
    QTRY_VERIFY_WITH_TIMEOUT(ReadCsvRows(FileBytes(file)).size() >= 2, CollectWaitMs);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(finished.wait(CollectWaitMs));
    QCOMPARE(process.exitCode(), 2);
}

// A Lodorin file of no entries: a collection as good as any to compare with.
void HeaderOnly(const QString &path)
{
    CsvFile file;
    QCOMPARE(file.open(path, CsvMode::Lawyer), CsvFile::OpenResult::Opened);
    QVERIFY(file.close());
}

// The user's stored conditions, the timer's folder among them.
void StoreConditions(const CollectProgram &program, const QString &prefecture, const QString &folder)
{
    AreaDatabase areas(LODORIN_AREA_DB);
    const qsizetype index = areas.areaNames(0).value_or(QStringList{}).indexOf(prefecture);
    QVERIFY(index >= 0);
    QVERIFY(QDir(program.path(".")).mkpath("config/lodorin"));
    QFile ini(program.path("config/lodorin/bnx.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(("[Config]\r\nCtgrSel=0\r\nAreaSel=0\r\nCategory=1\r\nArea=" + QString(index, u'0') + "1\r\nSort=0\r\n"
               + "OutputFolder=" + folder + "\r\n")
                  .toUtf8());
}

} // namespace

class TestCollectMonthly : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void resumes_data();
    void resumes();
    void timerComparesWithTheMonthBefore();
    void notWholeWritesNoChangeList_data();
    void notWholeWritesNoChangeList();
    void refusesWhatCannotBeFollowed_data();
    void refusesWhatCannotBeFollowed();

private:
    std::unique_ptr<DirectorySite> site; // for the runs of resumes, whose files are compared byte for byte
    QByteArray uninterrupted;
};

void TestCollectMonthly::initTestCase()
{
    SiteOptions options = SmallSite(7);
    options.delayMs = 300; // a page in load when the signal comes
    site = std::make_unique<DirectorySite>(options);
    QVERIFY(site->listen());
    CollectProgram program(site->origin());
    QCOMPARE(program.collect(miyagi + QStringList{"--output", program.path("whole.csv")}).exitCode, 0);
    uninterrupted = FileBytes(program.path("whole.csv"));
    QVERIFY(ReadCsvRows(uninterrupted).size() > 3);
}

void TestCollectMonthly::resumes_data()
{
    QTest::addColumn<QString>("left");     // how a run was left before: "" none
    QTest::addColumn<bool>("continued");   // into the file it started, else a new one of the day
    QTest::newRow("nothing left: a new run under the day's name") << "" << false;
    QTest::newRow("left on an earlier day: continued under the name it started with") << "earlier day" << true;
    QTest::newRow("left by the collection a month before: a new run") << "a month before" << false;
    QTest::newRow("its file made read-only: a new run, the file kept") << "read-only" << false;
}

// lodorin collect --resume does the right thing either way, and the file ends
// byte for byte as an uninterrupted run's.
void TestCollectMonthly::resumes()
{
    QFETCH(QString, left);
    QFETCH(bool, continued);
    CollectProgram program(site->origin());
    QVERIFY(QDir(program.path(".")).mkpath("名簿"));
    const QString leftFile = program.path("名簿/弁護士リスト_2026-04-30.csv");
    const QString dayFile = program.path("名簿/弁護士リスト_" + today + ".csv");
    QByteArray leftBytes;
    if (!left.isEmpty()) {
        Leave(program, miyagi + QStringList{"--output", leftFile});
        leftBytes = FileBytes(leftFile);
        const QDir records(program.path("config/lodorin/progress"));
        const QString record = records.filePath(records.entryList(QDir::Files).value(0));
        if (left == "a month before") {
            QFile written(record);
            QVERIFY(written.open(QIODevice::ReadWrite));
            QVERIFY(written.setFileTime(QDateTime::currentDateTime().addDays(-ProgressRecords::OldAfterDays - 1),
                                        QFileDevice::FileModificationTime));
        } else if (left == "read-only") {
            QVERIFY(QFile::setPermissions(leftFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
    }

    const CollectProgram::Result result =
        program.collect(miyagi + QStringList{"--resume", "--output", program.path("名簿/弁護士リスト_{date}.csv")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.lines.join(u'\n')));
    QCOMPARE(FileBytes(continued ? leftFile : dayFile), uninterrupted);
    QCOMPARE(QFileInfo::exists(dayFile), !continued);
    if (!left.isEmpty() && !continued)
        QCOMPARE(FileBytes(leftFile), leftBytes);
    QVERIFY2(result.lines.last().endsWith(continued ? leftFile : dayFile), qPrintable(result.lines.last()));
}

// The timer's very command, with the conditions and the folder the user
// stored: a file of the day beside the month before's, and the change list
// between them as lodorin compare writes it; a notice on the desktop names it.
void TestCollectMonthly::timerComparesWithTheMonthBefore()
{
    const SiteOptions earlier = SmallSite(7);
    SiteOptions later = earlier;
    later.lawyers += 40;
    const Plan plan = PlanFor(0, earlier, later);
    QVERIFY(!plan.area.isEmpty());
    later.edits = {{plan.removed}, {plan.moved}};

    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath("名簿"));
    const QString monthBefore = home.filePath("名簿/弁護士リスト_2000-02-01.csv");
    quint16 port = 0;
    {
        DirectorySite site(earlier);
        QVERIFY(site.listen());
        port = site.port();
        CollectProgram program(site.origin());
        const QStringList area{"--class", "弁護士", "--area", plan.area, "--output", monthBefore};
        QCOMPARE(program.collect(area).exitCode, 0);
    }
    // Other names of the folder, which a wrong choice would take: an older
    // month, a later one, and the older month's change list.
    for (const QString &decoy : {"弁護士リスト_2000-01-01.csv", "弁護士リスト_2999-01-01.csv", "弁護士リスト_2000-02-01_変更.csv"}) {
        QFile file(home.filePath("名簿/" + decoy));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a collection\r\n");
    }

    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QDBusConnection connection = QDBusConnection::connectToBus(address, "notifications");
    NotificationService service;
    QVERIFY(connection.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService("org.freedesktop.Notifications"));

    later.port = port;
    DirectorySite site(later);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    StoreConditions(program, plan.area, "~/名簿");
    QProcessEnvironment session;
    session.insert("HOME", home.path());
    session.insert("DBUS_SESSION_BUS_ADDRESS", address);
    const CollectProgram::Result result = program.collect({"--resume", "--compare-with", "previous"}, session);
    bus.terminate();
    bus.waitForFinished();
    QVERIFY2(result.exitCode == 0, qPrintable(result.lines.join(u'\n')));
    const QString thisMonth = home.filePath("名簿/弁護士リスト_" + today + ".csv");
    const QString changeList = home.filePath("名簿/弁護士リスト_" + today + "_変更.csv");
    QCOMPARE(ReadCsvRows(FileBytes(thisMonth)), ExpectedCsvRows(site, 0, {0}, {plan.area}));

    QProcess compare;
    QSignalSpy compared(&compare, &QProcess::finished);
    program.start(compare, {"compare", monthBefore, thisMonth, "--output", program.path("compared.csv")});
    QVERIFY(compared.wait(CollectWaitMs));
    QCOMPARE(compare.exitCode(), 0);
    QCOMPARE(FileBytes(changeList), FileBytes(program.path("compared.csv")));
    QStringList kinds;
    for (const QStringList &row : ReadCsvRows(FileBytes(changeList)))
        kinds << row.first();
    kinds.removeDuplicates();
    QCOMPARE(kinds, (QStringList{"新規", "抹消", "変更"}));

    const QString named = QStringLiteral("前回の取得結果 %1 との変更一覧: 新規 %2件、抹消 1件、変更 1件, %3")
                              .arg(monthBefore)
                              .arg(plan.added.size())
                              .arg(changeList);
    QVERIFY2(result.lines.last().endsWith(named), qPrintable(result.lines.last()));
    QCOMPARE(service.bodies.size(), 1);
    QVERIFY2(service.bodies.first().endsWith(named), qPrintable(service.bodies.first()));
}

void TestCollectMonthly::notWholeWritesNoChangeList_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("why");
    QTest::newRow("a page not read") << "failing detail" << 11 << "ファイルが完全ではないため、変更一覧は作りませんでした";
    QTest::newRow("stopped by the access check") << "access check" << 9 << "取得を最後まで終えていないため、変更一覧は作りませんでした";
}

// A file that lacks entries would list them as 抹消: no change list, and the end line says why.
void TestCollectMonthly::notWholeWritesNoChangeList()
{
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QFETCH(QString, why);
    SiteOptions options = SmallSite(7);
    if (fault == "failing detail")
        options.failingDetail = DirectorySite(options).data().search(0, 0, "宮城県", {}, {}).value(1);
    else
        options.challengeAfter = 1; // the second area meets the access check
    DirectorySite site(options);
    QVERIFY(site.listen());
    CollectProgram program(site.origin());
    QVERIFY(QDir(program.path(".")).mkpath("名簿"));
    HeaderOnly(program.path("名簿/弁護士リスト_2000-01-01.csv"));
    const CollectProgram::Result result = program.collect(
        miyagi + QStringList{"--area", "沖縄県", "--compare-with", "previous", "--output", program.path("名簿/弁護士リスト_{date}.csv")});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.lines.last().endsWith(why), qPrintable(result.lines.last()));
    QCOMPARE(QDir(program.path("名簿")).entryList({"*_変更.csv"}, QDir::Files), QStringList{});
}

void TestCollectMonthly::refusesWhatCannotBeFollowed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("previous, with no date in the name")
        << QStringList{"--compare-with", "previous", "--output", "弁護士リスト.csv"} << "ファイル名に {date}（取得を始めた日付）を含む --output";
    QTest::newRow("a file to compare with that is not there")
        << QStringList{"--compare-with", "ない.csv", "--output", "弁護士リスト.csv"} << "--compare-with のファイル「ない.csv」が見つかりません。";
    QTest::newRow("--resume and --continue") << QStringList{"--resume", "--continue", "--output", "弁護士リスト.csv"}
                                             << "--resume と --continue（--continue-old）は同時に指定できません。";
    QTest::newRow("no --output, no folder stored") << QStringList{"--resume"} << "[Config] に OutputFolder=保存先のフォルダー を書けば";
}

// Said at once, with exit code 64, before any browser starts.
void TestCollectMonthly::refusesWhatCannotBeFollowed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CollectProgram program(site->origin());
    const qsizetype requests = site->requests().size();
    const CollectProgram::Result result = program.collect(miyagi + arguments);
    QCOMPARE(result.exitCode, 64);
    QVERIFY2(result.lines.join(u'\n').contains(message), qPrintable(result.lines.join(u'\n')));
    QCOMPARE(site->requests().size(), requests);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCollectMonthly test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_collectmonthly.moc"
