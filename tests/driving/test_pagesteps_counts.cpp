// How each search's entries are accounted for at its end, and that no
// entry is written twice, within a search or across a continuation.

#include "pagestepsrig.h"

#include <QUrlQuery>

namespace {

// What a detail page does when it is asked for.
enum DetailAnswer {
    Reads,          // loads and is read
    Fails,          // answers HTTP 500
    EndsElsewhere,  // a redirect brings another entry's page
    MovesAfterLoad, // loads, then its script moves to another entry's page before it is read
};

// The directory's number of an entry: entry 102 is entry 2 under another address.
QString NumberOf(int id)
{
    return QString::number(10000 + id % 100);
}

int EntryOf(const QString &address)
{
    return QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("id")).toInt();
}

using DetailAnswers = QMap<int, int>; // entry id → DetailAnswer

} // namespace

class TestPageStepsCounts : public QObject, PageStepsRig
{
    Q_OBJECT

private:
    // Walks a search through its result pages: the entries each page lists,
    // the count each announces, and how a detail page answers (read unless said).
    void walkSearch(const QList<QList<int>> &pages, const QList<int> &hits, const DetailAnswers &answers = {})
    {
        int &answered = rig->detailsAnswered;
        for (int p = 0; p < pages.size(); ++p) {
            QStringList addresses;
            for (int id : pages[p])
                addresses << detail(id);
            const QString markup =
                resultList(hits[p], addresses, p + 1 < pages.size() ? QStringLiteral("?page=%1").arg(p + 2) : QString());
            if (p == 0) {
                searchAndList(markup);
            } else {
                QCOMPARE(rig->list.navigations().last(), resultUrl(p + 1));
                rig->list.completeNavigation();
                rig->list.answerPage(markup);
            }
            while (rig->detail.navigations().size() > answered) {
                const int id = EntryOf(rig->detail.navigations().at(answered++));
                switch (answers.value(id, Reads)) {
                case Reads:
                    readDetail(lawyer(QStringLiteral("氏名"), NumberOf(id)));
                    break;
                case Fails:
                    rig->detail.completeNavigation(false, 500);
                    break;
                case EndsElsewhere:
                    rig->detail.arriveAt(QUrl(detail(id + 50)));
                    break;
                case MovesAfterLoad:
                    rig->detail.completeNavigation();
                    rig->detail.location = QUrl(detail(id + 50));
                    rig->detail.answerPage(lawyer(QStringLiteral("別人"), NumberOf(id + 50)));
                    break;
                }
            }
        }
    }

    QStringList numbersWritten() const
    {
        QStringList numbers;
        for (const QStringList &row : rig->sink.rows)
            numbers << row.value(0);
        return numbers;
    }

private slots:
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() { rig.reset(); }

    // Every search ends with how its entries were accounted for; it came out
    // whole only when written, not read and passed over add up to the count
    // announced and the list held still. No entry is written twice, and a
    // page that ends at another address is not read in its place.
    void searchCounts_data()
    {
        QTest::addColumn<QList<QList<int>>>("pages");
        QTest::addColumn<QList<int>>("hits");
        QTest::addColumn<DetailAnswers>("answers");
        QTest::addColumn<int>("startEntry");
        QTest::addColumn<QList<int>>("count"); // hits, hits later, written, unread, passed over, seen twice
        QTest::addColumn<bool>("whole");
        using Pages = QList<QList<int>>;
        using Answers = DetailAnswers;
        QTest::newRow("two pages, every entry read") << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{} << 0
                                                     << QList<int>{3, 0, 3, 0, 0, 0} << true;
        QTest::newRow("a later page announces another count")
            << Pages{{1, 2}, {3}} << QList<int>{3, 4} << Answers{} << 0 << QList<int>{3, 4, 3, 0, 0, 0} << false;
        QTest::newRow("an entry shifted onto the next page, one missing")
            << Pages{{1, 2}, {2, 3}} << QList<int>{4, 4} << Answers{} << 0 << QList<int>{4, 0, 3, 0, 0, 1} << false;
        QTest::newRow("an entry again under another address")
            << Pages{{1, 2}, {102, 3}} << QList<int>{4, 4} << Answers{} << 0 << QList<int>{4, 0, 3, 0, 0, 1} << false;
        QTest::newRow("a page that fails to load") << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{{2, Fails}} << 0
                                                   << QList<int>{3, 0, 2, 1, 0, 0} << true;
        QTest::newRow("a page redirected to another entry")
            << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{{2, EndsElsewhere}} << 0
            << QList<int>{3, 0, 2, 1, 0, 0} << true;
        QTest::newRow("a page that moves to another entry once loaded")
            << Pages{{1, 2}, {3}} << QList<int>{3, 3} << Answers{{2, MovesAfterLoad}} << 0
            << QList<int>{3, 0, 2, 1, 0, 0} << true;
        QTest::newRow("pages before the start position") << Pages{{1, 2}, {3, 4}} << QList<int>{4, 4} << Answers{} << 3
                                                         << QList<int>{4, 0, 2, 0, 2, 0} << true;
        QTest::newRow("fewer entries than announced") << Pages{{1, 2}, {3}} << QList<int>{5, 5} << Answers{} << 0
                                                      << QList<int>{5, 0, 3, 0, 0, 0} << false;
    }
    void searchCounts()
    {
        QFETCH(QList<QList<int>>, pages);
        QFETCH(QList<int>, hits);
        QFETCH(DetailAnswers, answers);
        QFETCH(int, startEntry);
        QFETCH(QList<int>, count);
        QFETCH(bool, whole);
        RunConditions conditions = Conditions();
        conditions.startEntry = startEntry;
        rig->steps.start(conditions);
        walkSearch(pages, hits, answers);
        QCOMPARE(rig->sink.outcomes, QList<RunOutcome>{RunOutcome::Completed});
        QCOMPARE(rig->sink.searches.size(), 1);
        const SearchTally tally = rig->sink.searches.first();
        QCOMPARE(tally.className, QStringLiteral("弁護士"));
        QCOMPARE(tally.area, QStringLiteral("東京都"));
        QCOMPARE(Fields(tally.count), count);
        QCOMPARE(tally.count.whole(), whole);
        QStringList numbers = numbersWritten();
        QCOMPARE(numbers.size(), count[2]);
        QCOMPARE(numbers.removeDuplicates(), 0);
        QVERIFY(!numbers.contains(NumberOf(52))); // the page another one moved to
        QCOMPARE(rig->sink.unread.size(), count[3]);
    }

    // A continued search goes on with the count it had and writes no entry its file holds.
    void continuedSearchKeepsItsCount()
    {
        RunConditions conditions = Conditions();
        conditions.continueAfter = RunPosition{0, 0, 2, detail(2), SearchCount{4, 0, 2}};
        conditions.numbersWritten = {NumberOf(1), NumberOf(2)};
        rig->steps.start(conditions);
        walkSearch({{1, 2}, {101, 3}}, {4, 4});
        QCOMPARE(rig->detail.navigations(), (QStringList{detail(101), detail(3)}));
        QCOMPARE(numbersWritten(), QStringList{NumberOf(3)});
        QCOMPARE(Fields(rig->sink.searches.value(0).count), (QList<int>{4, 0, 3, 0, 0, 1}));
    }

    // Each search has its own count and its own numbers: an entry found by two areas is written by both.
    void searchesAreCountedApart()
    {
        RunConditions conditions = Conditions();
        conditions.areaList << QStringLiteral("大阪府");
        rig->steps.start(conditions);
        walkSearch({{1, 2}}, {2});
        walkSearch({{2, 3}}, {2});
        QCOMPARE(numbersWritten(), (QStringList{NumberOf(1), NumberOf(2), NumberOf(2), NumberOf(3)}));
        QCOMPARE(rig->sink.searches.size(), 2);
        QCOMPARE(rig->sink.searches[1].area, QStringLiteral("大阪府"));
        QCOMPARE(Fields(rig->sink.searches[1].count), (QList<int>{2, 0, 2, 0, 0, 0}));
        // Recorded with each page: the second search's count began anew.
        QCOMPARE(rig->sink.positions.last().count, (SearchCount{2, 0, 1}));
    }
};

QTEST_GUILESS_MAIN(TestPageStepsCounts)
#include "test_pagesteps_counts.moc"
