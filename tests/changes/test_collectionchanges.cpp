// Which file a month's collection is compared with: the one before it in its
// folder, by the dates in their names.
#include "changes/collectionchanges.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCollectionChanges : public QObject
{
    Q_OBJECT

private slots:
    void previousCollection_data();
    void previousCollection();
    void changeListBeside();
};

void TestCollectionChanges::previousCollection_data()
{
    QTest::addColumn<QStringList>("files");       // in the folder; a name ending in "/" is a folder
    QTest::addColumn<QString>("interrupted");     // a file a progress record names; empty: none
    QTest::addColumn<QString>("collection");      // the one just collected
    QTest::addColumn<QString>("previous");        // empty: none

    QTest::newRow("the newest of the earlier dates")
        << QStringList{"弁護士リスト_2026-03-01.csv", "弁護士リスト_2026-04-01.csv", "弁護士リスト_2026-06-01.csv"}
        << "" << "弁護士リスト_2026-05-01.csv" << "弁護士リスト_2026-04-01.csv";
    QTest::newRow("other names are other collections, change lists none")
        << QStringList{"大阪府_弁護士リスト_2026-04-01.csv", "弁護士リスト_2026-04-01_変更.csv",
                       "弁護士リスト_2026-04-01.txt", "弁護士リスト_2026-03-01.csv"}
        << "" << "弁護士リスト_2026-05-01.csv" << "弁護士リスト_2026-03-01.csv";
    QTest::newRow("an interrupted run's file lacks entries")
        << QStringList{"弁護士リスト_2026-03-01.csv", "弁護士リスト_2026-04-01.csv"} << "弁護士リスト_2026-04-01.csv"
        << "弁護士リスト_2026-05-01.csv" << "弁護士リスト_2026-03-01.csv";
    QTest::newRow("a folder is no collection")
        << QStringList{"弁護士リスト_2026-04-01.csv/"} << "" << "弁護士リスト_2026-05-01.csv" << "";
    QTest::newRow("the date where the names differ")
        << QStringList{"2026-04-01_一覧.csv", "2026-04-15_一覧.csv"} << "" << "2026-05-01_一覧.csv" << "2026-04-15_一覧.csv";
    QTest::newRow("no date in the name")
        << QStringList{"弁護士リスト_2026-04-01.csv"} << "" << "弁護士リスト.csv" << "";
}

void TestCollectionChanges::previousCollection()
{
    QFETCH(QStringList, files);
    QFETCH(QString, interrupted);
    QFETCH(QString, collection);
    QFETCH(QString, previous);
    QTemporaryDir folder;
    for (const QString &name : files + QStringList{collection}) {
        if (name.endsWith(u'/')) {
            QVERIFY(QDir(folder.path()).mkpath(name));
            continue;
        }
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ProgressRecords records(folder.filePath(".progress"));
    if (!interrupted.isEmpty()) {
        RunConditions conditions;
        conditions.classList = {0};
        conditions.areaList = {QStringLiteral("宮城県")};
        ProgressRecord record = ProgressRecord::ofRun(folder.filePath(interrupted), conditions);
        record.digest = QByteArray(32, 'x'); // a record of a file, as a run writes it
        QVERIFY(WriteProgressRecord(records.pathFor(conditions), record));
    }
    const std::optional<QString> found = PreviousCollection(folder.filePath(collection), records);
    QCOMPARE(found.value_or(QString()), previous.isEmpty() ? QString() : folder.filePath(previous));
}

// Beside the later file, as the compare dialog offers it.
void TestCollectionChanges::changeListBeside()
{
    QCOMPARE(ChangeListBeside("/home/user/名簿/弁護士リスト_2026-05-01.csv"),
             QStringLiteral("/home/user/名簿/弁護士リスト_2026-05-01_変更.csv"));
}

QTEST_GUILESS_MAIN(TestCollectionChanges)
#include "test_collectionchanges.moc"
