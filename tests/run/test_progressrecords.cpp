// The records of interrupted runs on disk: one for each set of conditions,
// their age, their privacy, and what stands in their place when it is none.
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

// Every test compares against this one set of conditions, and each data row changes a single field
// of it; origin and classNames stay at their defaults here.
RunConditions Conditions()
{
    RunConditions conditions;
    conditions.mode = CsvMode::Lawyer;
    conditions.classList = {0, 2};
    conditions.areaList = {QStringLiteral("大阪府大阪市"), QStringLiteral("大阪府堺市")};
    conditions.sortIndex = 3;
    conditions.startEntry = 40;
    return conditions;
}

// The record is filled from ProgressRecord::ofRun, with a file length of 100 and a 32-byte digest.
// Rows that set searchFileLength are judged against that 100: 50 passes and 101 fails.
ProgressRecord RecordOf(const RunConditions &conditions, const QString &csvPath)
{
    ProgressRecord record = ProgressRecord::ofRun(csvPath, conditions);
    record.fileLength = 100;
    record.digest = QByteArray(32, 'x');
    return record;
}

// setFileTime works only on an open file, so the file is opened first. Because && stops at the
// first false, a file that cannot be opened makes the whole call false, and callers wrap it in
// QVERIFY.
bool SetTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

// This lets RunConditions be a column of QTest's data tables.
Q_DECLARE_METATYPE(RunConditions)

class TestProgressRecords : public QObject
{
    Q_OBJECT

private:
    // init() replaces this before every run of a test function. Resetting the old pointer destroys
    // that QTemporaryDir, and with it the folder, so no record from one row remains for the next.
    std::unique_ptr<QTemporaryDir> dir;
    QString pathOf(const QString &name) const { return dir->filePath(name); }
    // The records live under lodorin/progress in the temporary folder, and nothing here makes
    // those folders. They exist after the first WriteProgressRecord, as recordsArePrivate checks.
    ProgressRecords records() const { return ProgressRecords(pathOf("lodorin/progress")); }

private slots:
    // A fresh folder for each row matters for the size of all() counted below.
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    // Every condition that decides which entries a run reads, and in what
    // order, makes other work with a record of its own; a record of other
    // work is kept and found as it was.
    void eachSetOfConditionsHasItsRecord_data()
    {
        // sameWork tells whether pathFor must give "other" the same file as Conditions().
        QTest::addColumn<RunConditions>("other");
        QTest::addColumn<bool>("sameWork");
        RunConditions conditions = Conditions();
        // Origin and class names change here, yet the path stays the same, so neither is among the
        // fields that key a record. The second write then replaces the first.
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
            other.classList = {0};
            return other;
        }() << false;
        QTest::newRow("an area more") << [&] {
            RunConditions other = conditions;
            other.areaList << QStringLiteral("大阪府豊中市");
            return other;
        }() << false;
        QTest::newRow("areas in another order") << [&] {
            RunConditions other = conditions;
            // The same two areas in swapped order still count as other work, so area order is part
            // of the key.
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
        // The path comparison is checked before the second write, so it tests pathFor alone and
        // not what is on disk.
        QCOMPARE(folder.pathFor(other) == folder.pathFor(Conditions()), sameWork);
        QVERIFY(WriteProgressRecord(folder.pathFor(other), RecordOf(other, pathOf("second.csv"))));

        // When the work is the same, the second write lands on the first record's file: one record
        // instead of two.
        QCOMPARE(folder.all().size(), sameWork ? 1 : 2);
        QCOMPARE(folder.find(other)->csvPath, pathOf("second.csv"));
        // With the same work, the record for Conditions() now names second.csv, because it was
        // overwritten.
        QCOMPARE(folder.find(Conditions())->csvPath, pathOf(sameWork ? "second.csv" : "first.csv"));
        // Each record file sits directly in the progress folder, with no subfolder per set of
        // conditions.
        QCOMPARE(QFileInfo(folder.pathFor(Conditions())).path(), pathOf("lodorin/progress"));
    }

    // Old: not written for more than the days of a collection's pause.
    void oldRecords_data()
    {
        // The rows sit one day on either side of OldAfterDays; the limit day itself has no row.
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
        // Only the file's modification time is moved back, and isOld receives nothing but the
        // found record. The age it judges must therefore reach it through find from the file on
        // disk.
        QVERIFY(SetTime(path, QDateTime::currentDateTime().addDays(-daysAgo)));
        QCOMPARE(ProgressRecords::isOld(*folder.find(Conditions())), old);
    }

    // The folders made for the records, and the records, are the user's alone;
    // a records folder opened to others becomes the user's again when written.
    void recordsArePrivate()
    {
        const ProgressRecords folder = records();
        QVERIFY(WriteProgressRecord(folder.pathFor(Conditions()), RecordOf(Conditions(), pathOf("out.csv"))));
        // Masking with "all" drops the ReadUser, WriteUser and ExeUser bits that
        // QFile::permissions also reports, leaving only owner, group and other bits to compare.
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto all = owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                         | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(pathOf("lodorin")) & all, owner);
        QCOMPARE(QFile::permissions(pathOf("lodorin/progress")) & all, owner);
        // The folders expect owner read, write and execute, and the record file expects owner read
        // and write only.
        QCOMPARE(QFile::permissions(folder.pathFor(Conditions())) & all, QFile::ReadOwner | QFile::WriteOwner);
        // Only the progress folder is opened to everyone. The next write must narrow it back to
        // the owner, while lodorin is not checked again.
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
        // unreadFrom carries a point with its own file length of 40 and search length of 30,
        // distinct from the record's 100 and 60, so a mix-up between the two levels would show.
        // Its last member is left empty and is not compared.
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

    // A record lacking what a continuation needs, or with a count out of
    // range, is no record.
    void recordsLackingOrWithBadFields_data()
    {
        QTest::addColumn<QString>("key");
        // Any other object is merged into the object already under the key. Any other value
        // replaces the key's value.
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is taken out
        QTest::newRow("no count") << "count" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no length of the search's start") << "searchFileLength" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no encoding") << "encoding" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no start position") << "startEntry" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no digest of the file") << "sha256" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("a count below zero") << "count" << QJsonValue(QJsonObject{{"written", -1}});
        // 101 is one past the file length of 100 that RecordOf sets.
        QTest::newRow("a search beyond the file") << "searchFileLength" << QJsonValue(101);
    }
    void recordsLackingOrWithBadFields()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        ProgressRecord record = RecordOf(Conditions(), pathOf("out.csv"));
        record.position = {0, 1, 7, QStringLiteral("https://x.test/detail/7"), {9, 0, 7}};
        record.searchFileLength = 50;
        const QString path = pathOf("record.json");
        QVERIFY(WriteProgressRecord(path, record));
        QVERIFY(ReadProgressRecord(path));
        QJsonObject json = QJsonDocument::fromJson(FileBytes(path)).object();
        if (value.isUndefined()) {
            json.remove(key);
        } else if (value.isObject()) {
            // Merging keeps the object's other fields, so the "count below zero" row breaks only
            // "written".
            QJsonObject inner = json.value(key).toObject();
            const QJsonObject changed = value.toObject();
            for (auto it = changed.begin(); it != changed.end(); ++it)
                inner.insert(it.key(), it.value());
            json.insert(key, inner);
        } else {
            json.insert(key, value);
        }
        QFile file(path);
        // Truncate is needed because the rewritten JSON can be shorter than the file, and a
        // leftover tail would make it unreadable for another reason.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
        file.close();
        // Both readers must agree: ReadProgressRecord gives nothing, and ReadRecordFile gives a
        // non-empty damage text.
        QVERIFY(!ReadProgressRecord(path));
        QVERIFY(!ReadRecordFile(path).damage.isEmpty());
    }

    // Nowhere: nothing is found and no path is given.
    void nowhere()
    {
        // A ProgressRecords built without a folder is the nowhere case, and every query on it
        // comes back empty.
        const ProgressRecords folder;
        QVERIFY(folder.isNowhere());
        QVERIFY(folder.pathFor(Conditions()).isEmpty());
        QVERIFY(!folder.find(Conditions()));
        QVERIFY(folder.all().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgressRecords)
#include "test_progressrecords.moc"
