/*
 * Checks the generated imitation directory data: that generation depends only on its arguments,
 * that a requested variant spelling changes one lawyer alone, that every lawyer and corporation
 * field is well formed, that prefecture and member-class shares fall in set ranges, that awkward
 * values occur, and that search returns exactly the matching entries in the promised order. One
 * SiteData built with seed 1 is held as a const member and only read by every slot. Tests that
 * need other input generate their own copy with the same other arguments, so lawyers can be
 * compared position by position with the shared one.
 */
#include "areas.h"
#include "sitedata.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestSiteData : public QObject
{
    Q_OBJECT

private:
    // Built once per test object and shared read-only; tests that regenerate pass the same counts
    // so the two lawyer lists line up index by index.
    const SiteData data = SiteData::generate(1, 4000, 600);

    // Flattens every comparable field into one list, so a single QCOMPARE reports any differing
    // value and the well-formedness loop can scan all fields alike.
    static QStringList lawyerValues(const Lawyer &l)
    {
        return {l.id, l.number, l.memberClass, l.bar, l.kana, l.name, l.gender, l.country,
                l.office, l.postal, l.address, l.phone, l.fax, l.updated};
    }

private slots:
    void sameSeedGivesSameSite()
    {
        // Generation must be a pure function of its arguments: a second run with seed 1 must match
        // field for field.
        const SiteData again = SiteData::generate(1, 4000, 600);
        QCOMPARE(again.lawyers().size(), data.lawyers().size());
        for (int i = 0; i < data.lawyers().size(); ++i)
            QCOMPARE(lawyerValues(again.lawyers()[i]), lawyerValues(data.lawyers()[i]));
        for (int i = 0; i < data.corporations().size(); ++i) {
            QCOMPARE(again.corporations()[i].name, data.corporations()[i].name);
            // The last office is compared so that corporations with several offices are checked
            // beyond their main one.
            QCOMPARE(again.corporations()[i].offices.last().address, data.corporations()[i].offices.last().address);
        }
        const SiteData other = SiteData::generate(2, 4000, 600);
        // A different seed must change at least lawyer 10, which fails if the seed were ignored.
        QVERIFY(lawyerValues(other.lawyers()[10]) != lawyerValues(data.lawyers()[10]));
    }

    // A lawyer asked for is spelt 𠮷田, the given name and every other value kept; nobody else changes.
    void variantNamesKeepTheRest()
    {
        // Picks the first class 0 member whose name holds a full-width space, the separator the
        // expected values below split on.
        const auto japanese = std::find_if(data.lawyers().cbegin(), data.lawyers().cend(), [](const Lawyer &l) {
            return l.memberClass == lawyerClasses()[0] && l.name.contains(u'\u3000');
        });
        QVERIFY(japanese != data.lawyers().cend());
        SiteEdits edits;
        // Only this id is listed, so every other lawyer must come out identical to the unedited
        // data.
        edits.variantNames = {japanese->id};
        const SiteData spelt = SiteData::generate(1, 4000, 600, edits);
        QCOMPARE(spelt.lawyers().size(), data.lawyers().size());
        for (int i = 0; i < data.lawyers().size(); ++i) {
            const Lawyer &before = data.lawyers()[i];
            Lawyer expected = before;
            if (before.id == japanese->id) {
                // mid from the separator keeps the full-width space and the given name after it,
                // so only the family part is replaced; the kana is rebuilt the same way.
                expected.name = QStringLiteral("𠮷田") + before.name.mid(before.name.indexOf(u'\u3000'));
                expected.kana = QStringLiteral("よしだ") + before.kana.mid(before.kana.indexOf(u'\u3000'));
                // 𠮷 lies outside the BMP and takes two UTF-16 units, so 𠮷田 plus the space is
                // already 4 units and any given name pushes the size above 4, proving the
                // surrogate pair survived.
                QVERIFY(expected.name.size() > 4);
            }
            QCOMPARE(lawyerValues(spelt.lawyers()[i]), lawyerValues(expected));
        }
    }

    void lawyersAreWellFormed()
    {
        // Every address with content must begin with prefecture plus municipality from the areas
        // table.
        QSet<QString> places;
        for (const Municipality &m : municipalities())
            places.insert(m.prefecture + m.name);
        static const QRegularExpression postal(QStringLiteral("^〒\\d{3}-\\d{4}$"));
        // The update stamp is year, month and day in Japanese units with a year in the 2000s,
        // ending in the full stop 。.
        static const QRegularExpression updated(QStringLiteral("^20\\d\\d年\\d{1,2}月\\d{1,2}日。$"));
        static const QRegularExpression number(QStringLiteral("^\\d{5}$"));
        QSet<QString> ids, numbers;
        for (const Lawyer &l : data.lawyers()) {
            ids.insert(l.id);
            numbers.insert(l.number);
            QVERIFY2(number.match(l.number).hasMatch(), qPrintable(l.number));
            QVERIFY(lawyerClasses().contains(l.memberClass));
            QVERIFY2(barAssociations().contains(l.bar), qPrintable(l.bar));
            // The country is filled exactly for class 1 members and empty for every other class.
            QCOMPARE(l.country.isEmpty(), l.memberClass != lawyerClasses()[1]);
            QVERIFY(updated.match(l.updated).hasMatch());
            // Class 2 members belong to the Okinawa bar and have addresses in Okinawa.
            if (l.memberClass == lawyerClasses()[2]) {
                QCOMPARE(l.bar, QStringLiteral("沖縄弁護士会"));
                QVERIFY(l.address.startsWith(u"沖縄県"));
            }
            // Lawyers without an address skip the postal and place checks.
            if (!l.address.isEmpty()) {
                QVERIFY2(postal.match(l.postal).hasMatch(), qPrintable(l.postal));
                const auto place = std::find_if(places.cbegin(), places.cend(),
                                                [&l](const QString &p) { return l.address.startsWith(p); });
                QVERIFY2(place != places.cend(), qPrintable(l.address));
                // A single space is allowed because only the building part is set off by one.
                QVERIFY(l.address.count(u' ') <= 1); // the building line alone follows a space
            }
            // What the pages could not carry through the program's readers unchanged.
            for (const QString &value : lawyerValues(l)) {
                // Every field is rejected if it holds a double quote, a '<', a doubled space, or
                // leading or trailing whitespace.
                QVERIFY2(!value.contains(u'"') && !value.contains(u'<') && !value.contains(QStringLiteral("  "))
                             && value.trimmed() == value,
                         qPrintable(value));
            }
        }
        // Sets drop duplicates, so equal sizes prove both ids and registration numbers are unique.
        QCOMPARE(ids.size(), data.lawyers().size());
        QCOMPARE(numbers.size(), data.lawyers().size());
    }

    void corporationsAreWellFormed()
    {
        QSet<QString> numbers;
        for (const Corporation &c : data.corporations()) {
            numbers.insert(c.number);
            // Corporation numbers have four characters, unlike the five-digit lawyer numbers.
            QCOMPARE(c.number.size(), 4);
            QVERIFY(corporationKinds().contains(c.kind));
            QVERIFY(!c.name.contains(u'<'));
            QVERIFY(c.offices.size() >= 1 && c.offices.size() <= 3);
            for (int o = 0; o < c.offices.size(); ++o) {
                // The first office is always the main office and every later one a branch.
                QCOMPARE(c.offices[o].officeClass, o == 0 ? QStringLiteral("主たる法律事務所") : QStringLiteral("従たる法律事務所"));
                QVERIFY(barAssociations().contains(c.offices[o].bar));
                QVERIFY(!c.offices[o].address.isEmpty());
            }
        }
        QCOMPARE(numbers.size(), data.corporations().size());
    }

    void sharesAreRealistic()
    {
        QHash<QString, int> perPrefecture;
        QHash<QString, int> perClass;
        for (const Lawyer &l : data.lawyers()) {
            ++perClass[l.memberClass];
            for (const Municipality &m : municipalities()) {
                // Counts each lawyer under the first prefecture its address starts with; lawyers
                // without an address match none but still count in the total.
                if (l.address.startsWith(m.prefecture)) {
                    ++perPrefecture[m.prefecture];
                    break;
                }
            }
        }
        // Held as a double so the ratios below are floating-point divisions rather than integer
        // ones that would round to 0.
        const double all = data.lawyers().size();
        QVERIFY(perPrefecture.value(QStringLiteral("東京都")) / all > 0.35);
        QVERIFY(perPrefecture.value(QStringLiteral("東京都")) / all < 0.60);
        QVERIFY(perPrefecture.value(QStringLiteral("大阪府")) / all > 0.06);
        QVERIFY(perPrefecture.size() >= 40);
        QVERIFY(perClass.value(lawyerClasses()[0]) / all > 0.94);
        QVERIFY(perClass.value(lawyerClasses()[1]) / all > 0.01);
        QVERIFY(perClass.value(lawyerClasses()[1]) / all < 0.05);
        // At least one class 2 member must exist, yet they must stay under 1 percent of all
        // lawyers.
        QVERIFY(perClass.value(lawyerClasses()[2]) >= 1);
        QVERIFY(perClass.value(lawyerClasses()[2]) / all < 0.01);
    }

    // The site has to offer what the readers must cope with.
    void awkwardValuesOccur_data()
    {
        // Each row's code selects a case in the switch of awkwardValuesOccur; the row name says
        // what the data must contain.
        QTest::addColumn<int>("kind");
        QTest::newRow("髙 or 﨑 in a name") << 0;
        QTest::newRow("& in an office name") << 1;
        QTest::newRow("+81 telephone") << 2;
        QTest::newRow("building line") << 3;
        QTest::newRow("no fax") << 4;
        QTest::newRow("lawyer without office") << 5;
        QTest::newRow("branch in another prefecture") << 6;
    }
    void awkwardValuesOccur()
    {
        QFETCH(int, kind);
        // A generic lambda, so each case can pass its own predicate over all lawyers.
        const auto lawyerHas = [this](auto test) {
            return std::any_of(data.lawyers().cbegin(), data.lawyers().cend(), test);
        };
        bool found = false;
        switch (kind) {
        case 0: found = lawyerHas([](const Lawyer &l) { return l.name.contains(u'髙') || l.name.contains(QChar(0xFA11)); }); break;
        case 1: found = lawyerHas([](const Lawyer &l) { return l.office.contains(u'&'); }); break;
        case 2: found = lawyerHas([](const Lawyer &l) { return l.phone.startsWith(u"+81-"); }); break;
        case 3: found = lawyerHas([](const Lawyer &l) { return l.address.contains(u' '); }); break;
        // Restricted to lawyers with an office, so the row is not met by office-less lawyers
        // alone.
        case 4: found = lawyerHas([](const Lawyer &l) { return !l.office.isEmpty() && l.fax.isEmpty(); }); break;
        case 5: found = lawyerHas([](const Lawyer &l) { return l.office.isEmpty() && l.address.isEmpty(); }); break;
        case 6:
            found = std::any_of(data.corporations().cbegin(), data.corporations().cend(), [](const Corporation &c) {
                // The first three characters of the main and second office addresses are compared,
                // which separates prefectures such as 東京都 and 大阪府.
                return c.offices.size() > 1 && c.offices[1].address.left(3) != c.offices[0].address.left(3);
            });
            break;
        }
        QVERIFY(found);
    }

    void searchFindsAndOrders_data()
    {
        // Mode 0 searches lawyers and 1 corporations; classes are indexes into lawyerClasses or
        // corporationKinds, an empty area matches every address, and an empty sort or direction
        // leaves the default order.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("classes");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("direction");
        QTest::newRow("lawyers, Tokyo, default") << 0 << QList<int>{0} << QStringLiteral("東京都") << QString() << QString();
        QTest::newRow("lawyers, Osaka city, number desc") << 0 << QList<int>{0} << QStringLiteral("大阪府大阪市") << QStringLiteral("number") << QStringLiteral("desc");
        QTest::newRow("lawyers, Hokkaido, name asc") << 0 << QList<int>{0} << QStringLiteral("北海道") << QStringLiteral("name") << QStringLiteral("asc");
        QTest::newRow("lawyers, everywhere, bar asc") << 0 << QList<int>{0} << QString() << QStringLiteral("bar") << QStringLiteral("asc");
        QTest::newRow("lawyers, all classes, bar desc") << 0 << QList<int>{0, 1, 2} << QStringLiteral("東京都千代田区") << QStringLiteral("bar") << QStringLiteral("desc");
        QTest::newRow("foreign lawyers, name desc") << 0 << QList<int>{1} << QString() << QStringLiteral("name") << QStringLiteral("desc");
        QTest::newRow("Okinawa special members") << 0 << QList<int>{2} << QStringLiteral("沖縄県") << QString() << QString();
        QTest::newRow("corporations, Fukuoka, name asc") << 1 << QList<int>{0} << QStringLiteral("福岡県") << QStringLiteral("name") << QStringLiteral("asc");
        QTest::newRow("corporations, two kinds, bar asc") << 1 << QList<int>{1, 2} << QString() << QStringLiteral("bar") << QStringLiteral("asc");
        // A prefecture found in no address must give an empty result without failing.
        QTest::newRow("nowhere") << 0 << QList<int>{0} << QStringLiteral("存在しない県") << QString() << QString();
    }
    void searchFindsAndOrders()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, classes);
        QFETCH(QString, area);
        QFETCH(QString, sort);
        QFETCH(QString, direction);
        const QStringList ids = data.search(mode, classes, area, sort, direction);

        // Found: exactly the entries of the classes whose (main office) address begins with area.
        QSet<QString> expected;
        // Rebuilds the expected hits from the data alone: class index in the list and address
        // prefix, the main office standing for a corporation.
        if (mode == 0) {
            for (const Lawyer &l : data.lawyers())
                if (classes.contains(lawyerClasses().indexOf(l.memberClass)) && l.address.startsWith(area))
                    expected.insert(l.id);
        } else {
            for (const Corporation &c : data.corporations())
                if (classes.contains(corporationKinds().indexOf(c.kind)) && c.offices[0].address.startsWith(area))
                    expected.insert(c.id);
        }
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()), expected);
        // Comparing sizes after the set comparison catches ids returned more than once.
        QCOMPARE(ids.size(), expected.size());
        if (area != u"存在しない県")
            QVERIFY(!ids.isEmpty());

        // Ordered: by the sort key, ties by number, the whole order reversed for desc.
        const auto key = [&](const QString &id) -> std::pair<QString, int> {
            // Only the pointer for the searched mode is looked up; the other stays null and the
            // ternaries below take the one that is set.
            const Lawyer *l = mode == 0 ? data.lawyer(id) : nullptr;
            const Corporation *c = mode == 1 ? data.corporation(id) : nullptr;
            // The registration number breaks ties and, with no sort key, decides the whole order.
            const int number = (l ? l->number : c->number).toInt();
            if (sort == u"name")
                return {l ? l->kana : c->name, number};
            if (sort == u"bar")
                return {QString::number(1000 + barAssociations().indexOf(l ? l->bar : c->offices[0].bar)), number};
            return {QString(), number};
        };
        for (int i = 1; i < ids.size(); ++i) {
            const auto before = key(ids[i - 1]), after = key(ids[i]);
            // The strict comparison in both directions also means no two neighbours may share both
            // key and number.
            QVERIFY2(direction == u"desc" ? after < before : before < after, qPrintable(ids[i]));
        }
    }

    void singleClassSearchMatchesUnion()
    {
        // The overload taking one class as an int must give the same ids, in the same order, as
        // the list overload holding that class.
        QCOMPARE(data.search(0, 1, QString(), QStringLiteral("name"), QStringLiteral("asc")),
                 data.search(0, QList<int>{1}, QString(), QStringLiteral("name"), QStringLiteral("asc")));
    }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestSiteData)
#include "test_sitedata.moc"
