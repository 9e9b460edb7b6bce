// The records of interrupted runs on disk: one for each set of conditions,
// the single record of earlier versions taken in, their age, their privacy.
#include "run/progressrecords.h"

#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

RunConditions Conditions()
{
    RunConditions conditions;
    conditions.mode = CsvMode::Lawyer;
    conditions.ctgrList = {0, 2};
    conditions.areaList = {QStringLiteral("大阪府大阪市"), QStringLiteral("大阪府堺市")};
    conditions.sortIndex = 3;
    conditions.startEntry = 40;
    return conditions;
}

ProgressRecord RecordOf(const RunConditions &conditions, const QString &csvPath)
{
    ProgressRecord record = ProgressRecord::ofRun(csvPath, conditions);
    record.fileLength = 100;
    record.digest = QByteArray(32, 'x');
    return record;
}

bool SetTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

Q_DECLARE_METATYPE(RunConditions)

class TestProgressRecords : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString pathOf(const QString &name) const { return dir->filePath(name); }
    ProgressRecords records() const { return {pathOf("lodorin/progress"), pathOf("lodorin/bnx_progress.json")}; }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    // Every condition that decides which entries a run reads, and in what
    // order, makes other work with a record of its own; a record of other
    // work is kept and found as it was.
    void eachSetOfConditionsHasItsRecord_data()
    {
        QTest::addColumn<RunConditions>("other");
        QTest::addColumn<bool>("sameWork");
        RunConditions conditions = Conditions();
        QTest::newRow("the same conditions, another address") << [&] {
            RunConditions same = conditions;
            same.origin = QUrl(QStringLiteral("https://elsewhere.test"));
            same.classNames = QStringList{QStringLiteral("弁護士")};
            return same;
        }() << true;
        QTest::newRow("category") << [&] {
            RunConditions other = conditions;
            other.mode = CsvMode::Corporation;
            return other;
        }() << false;
        QTest::newRow("member class") << [&] {
            RunConditions other = conditions;
            other.ctgrList = {0};
            return other;
        }() << false;
        QTest::newRow("an area more") << [&] {
            RunConditions other = conditions;
            other.areaList << QStringLiteral("大阪府豊中市");
            return other;
        }() << false;
        QTest::newRow("areas in another order") << [&] {
            RunConditions other = conditions;
            std::swap(other.areaList[0], other.areaList[1]);
            return other;
        }() << false;
        QTest::newRow("output order") << [&] {
            RunConditions other = conditions;
            other.sortIndex = 0;
            return other;
        }() << false;
        QTest::newRow("start position") << [&] {
            RunConditions other = conditions;
            other.startEntry = 0;
            return other;
        }() << false;
    }
    void eachSetOfConditionsHasItsRecord()
    {
        QFETCH(RunConditions, other);
        QFETCH(bool, sameWork);
        const ProgressRecords folder = records();
        QVERIFY(WriteProgressRecord(folder.pathFor(Conditions()), RecordOf(Conditions(), pathOf("first.csv"))));
        QCOMPARE(folder.pathFor(other) == folder.pathFor(Conditions()), sameWork);
        QVERIFY(WriteProgressRecord(folder.pathFor(other), RecordOf(other, pathOf("second.csv"))));

        QCOMPARE(folder.all().size(), sameWork ? 1 : 2);
        QCOMPARE(folder.find(other)->csvPath, pathOf("second.csv"));
        QCOMPARE(folder.find(Conditions())->csvPath, pathOf(sameWork ? "second.csv" : "first.csv"));
        QCOMPARE(QFileInfo(folder.pathFor(Conditions())).path(), pathOf("lodorin/progress"));
    }

    // The single record of an earlier version is found once, moved among the
    // records with its time; one of the same conditions there already is of a
    // later run and wins. One that cannot be read or moved stays as it is.
    void earlierRecordIsTakenIn_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("found");      // the file of the record found; empty: none
        QTest::addColumn<bool>("earlierStays");
        QTest::newRow("moved") << "alone" << "earlier.csv" << false;
        QTest::newRow("a later record of the same conditions") << "later" << "later.csv" << false;
        QTest::newRow("damaged") << "damaged" << QString() << true;
        QTest::newRow("the folder cannot be made: read where it is") << "no folder" << "earlier.csv" << true;
    }
    void earlierRecordIsTakenIn()
    {
        QFETCH(QString, situation);
        QFETCH(QString, found);
        QFETCH(bool, earlierStays);
        const ProgressRecords folder = records();
        const QString earlier = pathOf("lodorin/bnx_progress.json");
        ProgressRecord record = RecordOf(Conditions(), pathOf("earlier.csv"));
        // Earlier versions kept no start position: their runs began at the first entry.
        record.startEntry = 0;
        RunConditions conditions = Conditions();
        conditions.startEntry = 0;
        QVERIFY(WriteProgressRecord(earlier, record));
        const QDateTime left = QDateTime::currentDateTime().addDays(-3).addSecs(-77);
        if (situation == u"damaged") {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"format\": \"lodorin-progress-1\", ");
        } else if (situation == u"later") {
            QVERIFY(WriteProgressRecord(folder.pathFor(conditions), RecordOf(conditions, pathOf("later.csv"))));
        } else if (situation == u"no folder") {
            QFile plain(pathOf("lodorin/progress"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        QVERIFY(SetTime(earlier, left));
        const QByteArray bytes = FileBytes(earlier);

        const std::optional<ProgressRecord> seen = folder.find(conditions);
        QCOMPARE(seen.has_value(), !found.isEmpty());
        QCOMPARE(QFileInfo::exists(earlier), earlierStays);
        if (earlierStays)
            QCOMPARE(FileBytes(earlier), bytes);
        if (found.isEmpty())
            return;
        QCOMPARE(seen->csvPath, pathOf(found));
        QCOMPARE(folder.all().size(), 1);
        if (situation == u"alone") {
            QCOMPARE(FileBytes(folder.pathFor(conditions)), bytes);
            QCOMPARE(seen->savedAt.toSecsSinceEpoch(), left.toSecsSinceEpoch());
        }
    }

    // A comparison finds the earlier version's record as well, and takes it in.
    void allTakesInTheEarlierRecord()
    {
        const ProgressRecords folder = records();
        QVERIFY(WriteProgressRecord(folder.pathFor(Conditions()), RecordOf(Conditions(), pathOf("first.csv"))));
        RunConditions other = Conditions();
        other.sortIndex = 0;
        QVERIFY(WriteProgressRecord(pathOf("lodorin/bnx_progress.json"), RecordOf(other, pathOf("earlier.csv"))));
        QStringList files;
        for (const ProgressRecord &record : folder.all())
            files << QFileInfo(record.csvPath).fileName();
        files.sort();
        QCOMPARE(files, (QStringList{"earlier.csv", "first.csv"}));
        QVERIFY(!QFile::exists(pathOf("lodorin/bnx_progress.json")));
        QVERIFY(QFile::exists(folder.pathFor(other)));
    }

    // Old: not written for more than the days of a collection's pause.
    void oldRecords_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("old");
        QTest::newRow("today") << 0 << false;
        QTest::newRow("a holiday week") << 9 << false;
        QTest::newRow("a day short of the limit") << ProgressRecords::OldAfterDays - 1 << false;
        QTest::newRow("a day past the limit") << ProgressRecords::OldAfterDays + 1 << true;
        QTest::newRow("a year") << 365 << true;
    }
    void oldRecords()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, old);
        const ProgressRecords folder = records();
        const QString path = folder.pathFor(Conditions());
        QVERIFY(WriteProgressRecord(path, RecordOf(Conditions(), pathOf("out.csv"))));
        QVERIFY(SetTime(path, QDateTime::currentDateTime().addDays(-daysAgo)));
        QCOMPARE(ProgressRecords::isOld(*folder.find(Conditions())), old);
    }

    // The folders made for the records, and the records, are the user's alone;
    // a records folder opened to others becomes the user's again when written.
    void recordsArePrivate()
    {
        const ProgressRecords folder = records();
        QVERIFY(WriteProgressRecord(folder.pathFor(Conditions()), RecordOf(Conditions(), pathOf("out.csv"))));
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto all = owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                         | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(pathOf("lodorin")) & all, owner);
        QCOMPARE(QFile::permissions(pathOf("lodorin/progress")) & all, owner);
        QCOMPARE(QFile::permissions(folder.pathFor(Conditions())) & all, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QFile::setPermissions(pathOf("lodorin/progress"), all));
        QVERIFY(WriteProgressRecord(folder.pathFor(Conditions()), RecordOf(Conditions(), pathOf("out.csv"))));
        QCOMPARE(QFile::permissions(pathOf("lodorin/progress")) & all, owner);
    }

    // What a continuation needs of each point it may go on from reads back as written.
    void pointsReadBackAsWritten()
    {
        ProgressRecord record = RecordOf(Conditions(), pathOf("out.csv"));
        const SearchTally osaka{QStringLiteral("弁護士"), QStringLiteral("大阪府大阪市"), {14, 15, 9, 1, 0, 2}};
        record.position = {1, 0, 12, QStringLiteral("https://x.test/detail/7"), {30, 0, 10, 1, 0, 1}};
        record.searchFileLength = 60;
        record.searchesNotWhole = {osaka};
        record.unreadFrom = ProgressRecord::Point{{0, 1, 3, QStringLiteral("https://x.test/detail/3"), {20, 0, 3}}, 40, 30, {}};
        QVERIFY(WriteProgressRecord(pathOf("record.json"), record));
        const std::optional<ProgressRecord> read = ReadProgressRecord(pathOf("record.json"));
        QVERIFY(read);
        QCOMPARE(read->position, record.position);
        QCOMPARE(read->searchFileLength, 60);
        QCOMPARE(read->searchesNotWhole, QList<SearchTally>{osaka});
        QCOMPARE(read->unreadFrom->position, record.unreadFrom->position);
        QCOMPARE(read->unreadFrom->fileLength, 40);
        QCOMPARE(read->unreadFrom->searchFileLength, 30);
    }

    // A record of an earlier version kept no count: its entries done count as
    // written, and nothing is known of the search's earlier lines. A count out
    // of range is a damaged record.
    void recordsWithoutOrWithBadCounts()
    {
        ProgressRecord record = RecordOf(Conditions(), pathOf("out.csv"));
        record.position = {0, 1, 7, QStringLiteral("https://x.test/detail/7"), {9, 0, 7}};
        record.searchFileLength = 50;
        QVERIFY(WriteProgressRecord(pathOf("record.json"), record));
        QJsonObject json = QJsonDocument::fromJson(FileBytes(pathOf("record.json"))).object();
        const auto rewrite = [&](const QJsonObject &changed) {
            QFile file(pathOf("record.json"));
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(changed).toJson()) > 0;
        };
        QJsonObject earlier = json;
        earlier.remove("count");
        earlier.remove("searchFileLength");
        earlier.remove("searchesNotWhole");
        QVERIFY(rewrite(earlier));
        std::optional<ProgressRecord> read = ReadProgressRecord(pathOf("record.json"));
        QVERIFY(read);
        QCOMPARE(read->position.count, (SearchCount{0, 0, 7}));
        QCOMPARE(read->searchFileLength, read->fileLength);

        QJsonObject damaged = json;
        QJsonObject count = damaged.value("count").toObject();
        count.insert("written", -1);
        damaged.insert("count", count);
        QVERIFY(rewrite(damaged));
        QVERIFY(!ReadProgressRecord(pathOf("record.json")));
        damaged = json;
        damaged.insert("searchFileLength", 101); // beyond the file recorded
        QVERIFY(rewrite(damaged));
        QVERIFY(!ReadProgressRecord(pathOf("record.json")));
    }

    void whatStandsInARecordsPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("damage");
        const QString broken = QStringLiteral("壊れています（途中で切れているか、空か、Lodorin の記録ではない内容です）");
        QTest::newRow("cut short") << "cut" << broken;
        QTest::newRow("empty") << "empty" << broken;
        QTest::newRow("not JSON") << "text" << broken;
        QTest::newRow("a link to a file of the user's") << "link" << "ファイルではなくシンボリックリンクです";
        QTest::newRow("a link to nowhere") << "dangling" << "ファイルではなくシンボリックリンクです";
        QTest::newRow("a FIFO") << "fifo" << "ファイルではなく、名前付きパイプやデバイスなどです";
        QTest::newRow("a folder") << "folder" << "ファイルではなくフォルダーです";
        QTest::newRow("another user's file") << "others" << "ほかの利用者のファイルです";
    }

    // Whatever stands in a record's place and is none is named as damaged, at
    // once (a FIFO is not waited on), and left exactly as it is; no record is
    // found there.
    void whatStandsInARecordsPlace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, damage);
        const ProgressRecords folder = records();
        const QString path = folder.pathFor(Conditions());
        QVERIFY(WriteProgressRecord(path, RecordOf(Conditions(), pathOf("out.csv"))));
        const QByteArray whole = FileBytes(path);
        QVERIFY(QFile::remove(path));
        const QString mine = pathOf("mine.txt");
        const QByteArray minesBytes = "私のファイル\n";
        QFile other(mine);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write(minesBytes) == minesBytes.size());
        other.close();
        const QByteArray name = QFile::encodeName(path);
        const auto write = [&path](const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        if (kind == "cut")
            QVERIFY(write(whole.left(whole.size() / 2)));
        else if (kind == "empty")
            QVERIFY(write({}));
        else if (kind == "text")
            QVERIFY(write("notes of mine\n"));
        else if (kind == "link")
            QVERIFY(QFile::link(mine, path));
        else if (kind == "dangling")
            QVERIFY(QFile::link(pathOf("nowhere.json"), path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (::geteuid() != 0)
            QSKIP("Only root can give a file to another user.");
        else
            QVERIFY(write(whole) && ::chown(name.constData(), 4321, 4321) == 0);
        struct stat before;
        QCOMPARE(::lstat(name.constData(), &before), 0);

        const std::optional<DamagedRecord> damaged = folder.damaged(Conditions());
        QVERIFY(damaged);
        QCOMPARE(damaged->path, path);
        QCOMPARE(damaged->damage, damage);
        QVERIFY(!folder.find(Conditions()));
        QVERIFY(folder.all().isEmpty());
        struct stat after;
        QCOMPARE(::lstat(name.constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(FileBytes(mine), minesBytes);
    }

    // A record is replaced by a new file under its name: a link in its place
    // is replaced, never written through to the file it names.
    void writtenNeverThroughALink()
    {
        const QString path = records().pathFor(Conditions());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QString mine = pathOf("mine.txt");
        QFile other(mine);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("mine") == 4);
        other.close();
        QVERIFY(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(QFile::link(mine, path));
        QVERIFY(WriteProgressRecord(path, RecordOf(Conditions(), pathOf("out.csv"))));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(records().find(Conditions()));
        QCOMPARE(FileBytes(mine), "mine");
        QCOMPARE(QFile::permissions(mine) & QFile::ReadOther, QFile::ReadOther);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no file left beside it
    }

    // Nowhere: nothing is found and no path is given.
    void nowhere()
    {
        const ProgressRecords folder;
        QVERIFY(folder.isNowhere());
        QVERIFY(folder.pathFor(Conditions()).isEmpty());
        QVERIFY(!folder.find(Conditions()));
        QVERIFY(folder.all().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgressRecords)
#include "test_progressrecords.moc"
