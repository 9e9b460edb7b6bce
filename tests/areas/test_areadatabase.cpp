/*
 * Tests AreaDatabase on the real database the build names and on files made on the spot. Index 0
 * lists all 47 prefectures, and a prefecture's number lists its cities. A path that is not there
 * fails exists(). A file that is there but cannot be read as a database gives no value at all, not
 * an empty list.
 */
#include "areas/areadatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAreaDatabase : public QObject
{
    Q_OBJECT
private slots:
    void listsPrefecturesAndCities_data();
    void listsPrefecturesAndCities();
    void missingFileIsReportedAtStart();
    void unreadableFileGivesNoNames_data();
    void unreadableFileGivesNoNames();
};

void TestAreaDatabase::listsPrefecturesAndCities_data()
{
    QTest::addColumn<int>("areaIndex");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("all prefectures") << 0 << 47 << "北海道" << "沖縄県";
    QTest::newRow("東京都") << 13 << 62 << "千代田区" << "小笠原村";
    QTest::newRow("北海道") << 1 << 179 << "札幌市" << "羅臼町";
    QTest::newRow("沖縄県") << 47 << 41 << "那覇市" << "与那国町";
    // One past the last prefecture gives an empty list, not no value.
    QTest::newRow("no such prefecture") << 48 << 0 << "" << "";
}

void TestAreaDatabase::listsPrefecturesAndCities()
{
    QFETCH(int, areaIndex);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    AreaDatabase db(LODORIN_AREA_DB);
    QVERIFY(db.exists());
    // With the fallback, a missing value counts as one name, so it fails the count check instead
    // of passing as an empty list.
    const QStringList names = db.areaNames(areaIndex).value_or(QStringList{"no value"});
    QCOMPARE(names.size(), count);
    if (count > 0) {
        QCOMPARE(names.first(), first);
        QCOMPARE(names.last(), last);
    }
}

void TestAreaDatabase::missingFileIsReportedAtStart()
{
    QTemporaryDir dir;
    // The "db" folder is never made, so the file cannot exist.
    AreaDatabase db(dir.filePath("db/bnx_data.db"));
    QVERIFY(!db.exists());
}

void TestAreaDatabase::unreadableFileGivesNoNames_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a database") << QByteArray("this is not a database, just text\n").repeated(200);
    // A file of no bytes still exists, yet reads as no database, just like text.
    QTest::newRow("empty database") << QByteArray();
}

void TestAreaDatabase::unreadableFileGivesNoNames()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("bnx_data.db");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    AreaDatabase db(path);
    QVERIFY(db.exists());
    // No value here marks an unreadable file, unlike the empty list for an unknown index.
    QCOMPARE(db.areaNames(0), std::nullopt);
}

QTEST_GUILESS_MAIN(TestAreaDatabase)
#include "test_areadatabase.moc"
