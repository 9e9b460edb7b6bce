// Two real runs of the window against the imitation directory, the second
// against a later edition of it — entries added, one removed, one office
// moved — and the change list between their files names exactly those.
#include "runfixture.h"
#include "runoutcomeprinting.h"
#include "sitecsv.h"
#include "siteeditions.h"

#include "changes/comparefiles.h"
#include "extraction/csvoutput.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 seed = 7;

// A complete run of the window with these site options into file; the
// port the site listened on, so the later edition can take the same one
// and the detail addresses stay the same.
void Collect(const SiteOptions &options, int category, const QString &area, const QString &file, quint16 &port)
{
    RunFixture run(options);
    run.setCsvPath(file);
    run.choose(category, {0}, 0, {area});
    run.dialogs.answers.enqueue(false); // do not open the file
    run.start();
    QCOMPARE(run.waitForEnd(), RunOutcome::Completed);
    QCOMPARE(run.writtenRows(), run.expectedRows(category, {0}, {area}));
    port = run.site.port();
}

// An entry's lines as the site's data give them, by key: the registration
// number, or notification number, office class and office name.
QMap<QString, QStringList> RowsByKey(const DirectorySite &site, quint16 port, int category, const QStringList &ids)
{
    QMap<QString, QStringList> rows;
    const QUrl origin(QStringLiteral("http://127.0.0.1:%1").arg(port));
    for (const QString &id : ids) {
        const QUrl page = origin.resolved(QUrl(site.detailPath(category, id))).adjusted(QUrl::RemoveQuery);
        if (category == 0) {
            const Lawyer *l = site.data().lawyer(id);
            rows.insert(l->number, {l->number, l->memberClass, l->bar, l->kana, l->name, l->gender, l->country,
                                    l->office, l->postal, l->address, l->phone, l->fax, l->updated, page.toString()});
            continue;
        }
        const Corporation *c = site.data().corporation(id);
        for (const Office &o : c->offices)
            rows.insert(c->number + u'/' + o.officeClass + u'/' + o.name,
                        {c->number, c->name, c->kind, o.bar, o.officeClass, o.name, o.postal, o.address, o.phone, o.fax,
                         page.toString()});
    }
    return rows;
}

} // namespace

class TestCompareEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void changesBetweenTwoRuns_data();
    void changesBetweenTwoRuns();
};

void TestCompareEndToEnd::changesBetweenTwoRuns_data()
{
    QTest::addColumn<int>("category");
    QTest::newRow("lawyers") << 0;
    QTest::newRow("corporations") << 1;
}

void TestCompareEndToEnd::changesBetweenTwoRuns()
{
    QFETCH(int, category);
    const SiteOptions earlier = SmallSite(seed);
    SiteOptions later = earlier;
    (category == 0 ? later.lawyers : later.corporations) += 40;
    const Plan plan = PlanFor(category, earlier, later);
    QVERIFY(!plan.area.isEmpty());
    later.edits = {{plan.removed}, {plan.moved}};

    QTemporaryDir folder;
    const QString earlierFile = folder.filePath("earlier.csv");
    const QString laterFile = folder.filePath("later.csv");
    const QString output = folder.filePath("changes.csv");
    quint16 port = 0;
    Collect(earlier, category, plan.area, earlierFile, port);
    if (QTest::currentTestFailed())
        return;
    later.port = port;
    Collect(later, category, plan.area, laterFile, port);
    if (QTest::currentTestFailed())
        return;

    const CompareResult result = CompareFiles({earlierFile, laterFile, output, {}});
    const auto *success = std::get_if<CompareSuccess>(&result);
    QVERIFY2(success, success ? "" : qPrintable(std::get<CompareFailure>(result).message));

    // What the list must say, from the two editions' own data.
    const DirectorySite before(earlier), after(later);
    const QMap<QString, QStringList> removed = RowsByKey(before, port, category, {plan.removed});
    const QMap<QString, QStringList> added = RowsByKey(after, port, category, plan.added);
    const QMap<QString, QStringList> movedBefore = RowsByKey(before, port, category, {plan.moved});
    const QMap<QString, QStringList> movedAfter = RowsByKey(after, port, category, {plan.moved});
    const QStringList header = CsvHeader(category == 0 ? CsvMode::Lawyer : CsvMode::Corporation);
    QStringList expected;
    for (const QString &key : added.keys())
        expected.append(QStringLiteral("新規 ") + key);
    for (const QString &key : removed.keys())
        expected.append(QStringLiteral("抹消 ") + key);
    int changedEntries = 0;
    for (const QString &key : movedBefore.keys()) {
        const QStringList &old = movedBefore[key];
        const QStringList &now = movedAfter.value(key);
        bool changed = false;
        for (int k = 0; k < header.size(); ++k) {
            if (old[k] != now.value(k)) {
                expected.append(QStringLiteral("変更 %1 %2: %3 → %4").arg(key, header[k], old[k], now[k]));
                changed = true;
            }
        }
        changedEntries += changed;
    }
    QCOMPARE(changedEntries, 1); // the main office or the lawyer's office moved, the rest stayed

    QStringList listed;
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    for (const QStringList &row : ReadCsvRows(file.readAll())) {
        const QString key = category == 0 ? row[1] : row[1] + u'/' + row[2] + u'/' + row[3];
        const int item = category == 0 ? 3 : 5;
        listed.append(row[0] == u"変更"
                          ? QStringLiteral("変更 %1 %2: %3 → %4").arg(key, row[item], row[item + 1], row[item + 2])
                          : row[0] + u' ' + key);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(listed, expected);
    QCOMPARE(success->added, int(added.size()));
    QCOMPARE(success->removed, int(removed.size()));
    QCOMPARE(success->changed, 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCompareEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_compare_e2e.moc"
