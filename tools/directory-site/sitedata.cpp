/*
 * Builds a directory of lawyers and law corporations from a seed, applies edits to it, and answers
 * lookups and searches. generate draws everything from one SiteRandom in a fixed order, lawyers
 * before corporations, so a different lawyer count also changes the corporations. Moves, variant
 * spellings and removals are then applied, and the id indexes are built last so that they match
 * the trimmed lists. search filters entries by class and address prefix, then sorts them and
 * returns their ids. detailPathOf turns an id into a detail path carrying its class index.
 */
#include "sitedata.h"

#include "areas.h"
#include "names.h"
#include "siterandom.h"

#include <QSet>

#include <algorithm>

namespace {

const QString tokyo = QStringLiteral("東京都");
const QString okinawa = QStringLiteral("沖縄県");

// Share of the members of a Tokyo office in each of the three Tokyo bars.
QString tokyoBar(SiteRandom &random)
{
    static const WeightedChoice choice({0.42, 0.27, 0.31});
    // The three weights pick among the first three entries of barAssociations().
    return barAssociations()[choice.pick(random)];
}

bool businessDistrict(const Municipality &m)
{
    static const QStringList centres = {QStringLiteral("千代田区"), QStringLiteral("中央区"),
                                        QStringLiteral("港区"), QStringLiteral("大阪市")};
    // Both the name and the prefecture must match, so a 中央区 in any other prefecture does not count
    // as a business district.
    return centres.contains(m.name) && (m.prefecture == tokyo || m.prefecture == u"大阪府");
}

QString phoneNumber(SiteRandom &random, const QString &area)
{
    // Ten digits in all: the area code, the exchange, four subscriber digits.
    int exchangeLow = 2;
    // For area "03" the loop runs three times, giving an exchange of 2000 to 9999, and 2+4+4 makes
    // ten digits. For area "0123" it runs once, giving 20 to 99. The exchange never begins with 0
    // or 1.
    for (int digits = 6 - int(area.size()); digits > 1; --digits)
        exchangeLow *= 10;
    const int exchange = random.between(exchangeLow, exchangeLow * 5 - 1);
    return QStringLiteral("%1-%2-%3").arg(area).arg(exchange).arg(random.below(10000), 4, 10, QLatin1Char('0'));
}

// "03-1234-5678" as a caller abroad dials it: "+81-3-1234-5678".
QString international(const QString &phone)
{
    // Drops the leading 0 of the area code. An empty number, meaning no phone, stays empty.
    return phone.isEmpty() ? phone : QStringLiteral("+81-") + phone.mid(1);
}

// Draws distinct numbers from low..high at random; once the range is mostly
// used, goes on above it in turn, so that any directory size can be numbered.
class NumberPool
{
public:
    NumberPool(int low, int high, int width) : low(low), high(high), width(width) {}
    QString draw(SiteRandom &random)
    {
        int n;
        // The pool switches once three quarters of the range is used. For 1..99 that happens at 75
        // numbers, after which it returns 100, 101 and so on. Until then the retry loop always has
        // at least a quarter of the range free.
        if (used.size() * 4 >= qsizetype(high - low + 1) * 3) {
            n = ++high;
        } else {
            do
                n = random.between(low, high);
            while (used.contains(n));
        }
        used.insert(n);
        // Numbers are zero-padded to the width: 7 at width 5 gives 00007. Numbers longer than the
        // width keep all their digits.
        return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    }

private:
    int low, high, width;
    QSet<int> used;
};

struct Place
{
    // list is declared before choice, so it is already bound when choice's initializer reads its
    // weights.
    const QList<Municipality> &list = municipalities();
    WeightedChoice choice = [this] {
        QList<double> weights;
        for (const Municipality &m : list)
            weights.append(m.weight);
        return WeightedChoice(weights);
    }();

    // Returns an index into list, because the weights follow its order.
    int pick(SiteRandom &random) const { return choice.pick(random); }
    int pickIn(SiteRandom &random, const QString &prefecture) const
    {
        int i;
        // Redraws until the prefecture matches, which keeps the municipality weights within that
        // prefecture.
        do
            i = pick(random);
        while (list[i].prefecture != prefecture);
        return i;
    }
};

QString placeShortName(const Municipality &m)
{
    // Drops the final character, so 船橋市 gives 船橋. A one-character name is kept whole.
    return m.name.size() > 1 ? m.name.chopped(1) : m.name;
}

// The part of a place that names an office: 西天満 of 北区西天満, 船橋 of 船橋市.
QString placeName(const Municipality &m, const QString &town)
{
    if (m.towns.isEmpty())
        return placeShortName(m);
    const qsizetype ward = town.indexOf(u'区');
    // When 区 is the last character, or is absent, the whole town is used.
    return ward >= 0 && ward + 1 < town.size() ? town.mid(ward + 1) : town;
}

// name: the office's name, or empty for one made up after its town.
Office makeOffice(SiteRandom &random, const Municipality &m, const QString &name)
{
    // Municipalities without their own towns use the shared list.
    const QStringList &towns = m.towns.isEmpty() ? commonTowns() : m.towns;
    const QString town = towns[random.below(int(towns.size()))];
    QString number;
    // Villages get a lot number half the time. Otherwise 30% get the 丁目 form and the rest the
    // hyphenated form.
    if (m.village && random.chance(0.5))
        number = QStringLiteral("%1番地").arg(random.between(1, 2500));
    else if (random.chance(0.3))
        number = QStringLiteral("%1丁目%2番%3号").arg(random.between(1, 9)).arg(random.between(1, 30)).arg(random.between(1, 20));
    else
        number = QStringLiteral("%1-%2-%3").arg(random.between(1, 9)).arg(random.between(1, 30)).arg(random.between(1, 20));

    Office office;
    // An empty bar marks Tokyo, whose office picks one of the three Tokyo bars.
    office.bar = m.bar.isEmpty() ? tokyoBar(random) : m.bar;
    office.name = name.isEmpty() ? officeName(random, placeName(m, town)) : name;
    office.postal = QStringLiteral("〒%1-%2").arg(m.postalPrefix).arg(random.below(10000), 4, 10, QLatin1Char('0'));
    office.address = m.prefecture + m.name + town + number;
    // A building line is added to 20% of village addresses and 55% of the others.
    if (random.chance(m.village ? 0.2 : 0.55))
        office.address += u' ' + buildingLine(random, town);
    // 1% of offices have no phone and 10% have no fax; those fields stay empty.
    if (!random.chance(0.01))
        office.phone = phoneNumber(random, m.phoneArea);
    if (!random.chance(0.1))
        office.fax = phoneNumber(random, m.phoneArea);
    return office;
}

QString updateDate(SiteRandom &random)
{
    // The day stops at 28, so every month is valid.
    return QStringLiteral("%1年%2月%3日。").arg(random.between(2019, 2025)).arg(random.between(1, 12)).arg(random.between(1, 28));
}

QList<Lawyer> generateLawyers(SiteRandom &random, const Place &places, int count)
{
    NumberPool lawyerNumbers(10000, 99999, 5), foreignNumbers(100, 999, 5), specialNumbers(1, 99, 5);
    QList<Lawyer> lawyers;
    QList<Office> offices;
    QList<int> officeOf;                 // per lawyer, -1 without office
    QHash<int, QList<int>> lawyersAt;    // per municipality, lawyers with an office there
    for (int i = 0; i < count; ++i) {
        // The first two are a foreign lawyer and an Okinawa special member,
        // so every member class has entries even in a small directory.
        const int place = i == 0 ? places.pickIn(random, tokyo)
                        : i == 1 ? places.pickIn(random, okinawa) : places.pick(random);
        const Municipality &m = places.list[place];
        // Special members only ever come from Okinawa, and a special member is never also foreign.
        const bool special = i == 1 || (m.prefecture == okinawa && random.chance(0.06));
        const bool foreign = i == 0 || (!special && random.chance(businessDistrict(m) ? 0.075 : 0.003));

        Lawyer lawyer;
        // The id comes from the position, so i = 0 gives L00001 whatever the edits do later.
        lawyer.id = QStringLiteral("L%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        PersonName person;
        if (foreign) {
            lawyer.memberClass = lawyerClasses()[1];
            lawyer.country = foreignCountry(random);
            lawyer.number = foreignNumbers.draw(random);
            person = foreignName(random, lawyer.country);
        } else {
            lawyer.memberClass = lawyerClasses()[special ? 2 : 0];
            lawyer.number = (special ? specialNumbers : lawyerNumbers).draw(random);
            // Okinawan regular members get an Okinawa family name half the time.
            person = japaneseName(random, special || (m.prefecture == okinawa && random.chance(0.5)));
        }
        lawyer.name = person.name;
        lawyer.kana = person.kana;
        lawyer.gender = person.female ? QStringLiteral("女性") : QStringLiteral("男性");
        lawyer.updated = updateDate(random);

        int office = -1;
        // operator[] creates an empty list the first time a municipality is seen.
        QList<int> &colleagues = lawyersAt[place];
        if (!colleagues.isEmpty() && random.chance(businessDistrict(m) ? 0.6 : 0.4)) {
            // Colleagues are only recorded when they have an office, so the looked-up officeOf
            // entry is never -1.
            office = officeOf[colleagues[random.below(int(colleagues.size()))]];
        } else if (i < 2 || !random.chance(0.005)) {
            offices.append(makeOffice(random, m, {}));
            office = int(offices.size()) - 1;
        }
        // An entry is appended for every lawyer, so officeOf[i] stays aligned with lawyer i.
        officeOf.append(office);
        if (office >= 0) {
            colleagues.append(i);
            const Office &o = offices[office];
            lawyer.office = o.name;
            lawyer.postal = o.postal;
            lawyer.address = o.address;
            // Foreign lawyers show the number in international form 30% of the time.
            lawyer.phone = foreign && random.chance(0.3) ? international(o.phone) : o.phone;
            lawyer.fax = o.fax;
        }
        // The bar is drawn again here, so a Tokyo lawyer's bar can differ from that of the office.
        lawyer.bar = m.bar.isEmpty() ? tokyoBar(random) : m.bar;
        lawyers.append(lawyer);
    }
    return lawyers;
}

QList<Corporation> generateCorporations(SiteRandom &random, const Place &places, int count)
{
    // The range grows with the count: 6000 corporations draw from 1 to 12000.
    NumberPool numbers(1, std::max(9999, count * 2), 4);
    static const WeightedChoice kindChoice({0.94, 0.04, 0.02});
    QList<Corporation> corporations;
    for (int i = 0; i < count; ++i) {
        Corporation corporation;
        corporation.id = QStringLiteral("C%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        corporation.number = numbers.draw(random);
        // The first three cover the three kinds, so each has entries.
        const int kind = i < 3 ? i : kindChoice.pick(random);
        corporation.kind = corporationKinds()[kind];
        // Foreign law corporations always have their main office in Tokyo.
        const int mainPlace = kind == 1 ? places.pickIn(random, tokyo) : places.pick(random);
        const Municipality &main = places.list[mainPlace];
        const QString base = kind == 1 ? foreignFirmName(random) : officeName(random, placeShortName(main));
        // Kind 2 uses a longer prefix than its kind string.
        corporation.name = (kind == 2 ? QStringLiteral("弁護士・外国法事務弁護士共同法人") : corporation.kind) + base;

        // 65% have one office. Of the rest, 70% have two and 30% three, so about 24.5% have two
        // and 10.5% have three.
        const int officeCount = random.chance(0.65) ? 1 : random.chance(0.7) ? 2 : 3;
        for (int o = 0; o < officeCount; ++o) {
            const Municipality &m = o == 0 ? main : places.list[places.pick(random)];
            // A branch is named after the base and its place, for example "<base> 船橋事務所". It may
            // lie in the same municipality as the main office.
            Office office = makeOffice(random, m, o == 0 ? base : base + u' ' + placeShortName(m) + QStringLiteral("事務所"));
            office.officeClass = o == 0 ? QStringLiteral("主たる法律事務所") : QStringLiteral("従たる法律事務所");
            corporation.offices.append(office);
        }
        corporations.append(corporation);
    }
    return corporations;
}

// The municipality an address lies in: the longest that begins it.
const Municipality *municipalityOf(const QString &address)
{
    // Returns nullptr when no municipality begins the address.
    const Municipality *found = nullptr;
    for (const Municipality &m : municipalities()) {
        if (address.startsWith(m.prefecture + m.name)
            && (!found || m.prefecture.size() + m.name.size() > found->prefecture.size() + found->name.size()))
            found = &m;
    }
    return found;
}

// The office at another address of its municipality, under its name and bar.
Office moved(SiteRandom &random, const Office &office)
{
    const Municipality *m = municipalityOf(office.address);
    if (!m)
        return office;
    Office next;
    // Redraws until the address differs. makeOffice keeps the given name but draws a new postal
    // code, phone and fax.
    do
        next = makeOffice(random, *m, office.name);
    while (next.address == office.address);
    // This restores the bar that makeOffice drew afresh.
    next.bar = office.bar;
    next.officeClass = office.officeClass;
    return next;
}

// The family name (before the ideographic space, or all of a name without one) becomes 𠮷田.
void spellWithVariant(Lawyer &lawyer)
{
    const auto given = [](const QString &name) {
        const qsizetype space = name.indexOf(u'\u3000');
        return space < 0 ? QString() : name.mid(space);
    };
    lawyer.name = QStringLiteral("𠮷田") + given(lawyer.name);
    lawyer.kana = QStringLiteral("よしだ") + given(lawyer.kana);
}

} // namespace

const QStringList &lawyerClasses()
{
    // The order matters: generateLawyers picks classes by index, and classIndex returns these
    // indices for the kubun parameter.
    static const QStringList list = {QStringLiteral("弁護士"), QStringLiteral("外国法事務弁護士"), QStringLiteral("沖縄特別会員")};
    return list;
}

const QStringList &corporationKinds()
{
    // Indices 0 to 2 are the kinds chosen in generateCorporations; index 1 also fixes the firm
    // name and the Tokyo main office.
    static const QStringList list = {QStringLiteral("弁護士法人"), QStringLiteral("外国法事務弁護士法人"), QStringLiteral("弁護士共同法人")};
    return list;
}

SiteData SiteData::generate(quint32 seed, int lawyers, int corporations, const SiteEdits &edits)
{
    SiteRandom random(seed);
    const Place places;
    SiteData data;
    // A negative count is clamped to an empty list.
    data.lawyerList = generateLawyers(random, places, std::max(0, lawyers));
    data.corporationList = generateCorporations(random, places, std::max(0, corporations));

    // Edits draw from a stream of their own, so the entries stay those of the seed.
    SiteRandom editRandom(seed ^ 0xED17ull << 32);
    // Moves are applied in list order from one stream, so the new address of an entry depends on
    // which entries before it also move.
    for (Lawyer &l : data.lawyerList) {
        if (!edits.moved.contains(l.id))
            continue;
        const Office office = moved(editRandom, {l.bar, {}, l.office, l.postal, l.address, l.phone, l.fax});
        // Only the postal code, address, phone and fax are copied back. The office name and bar
        // stay as they were.
        l.postal = office.postal;
        l.address = office.address;
        l.phone = office.phone;
        l.fax = office.fax;
    }
    for (Lawyer &l : data.lawyerList) {
        if (edits.variantNames.contains(l.id))
            spellWithVariant(l);
    }
    for (Corporation &c : data.corporationList) {
        // Only the main office of a corporation moves.
        if (edits.moved.contains(c.id) && !c.offices.isEmpty())
            c.offices[0] = moved(editRandom, c.offices[0]);
    }
    // Removal comes after the other edits and before indexing, so the index positions match the
    // shrunk lists.
    data.lawyerList.removeIf([&edits](const Lawyer &l) { return edits.removed.contains(l.id); });
    data.corporationList.removeIf([&edits](const Corporation &c) { return edits.removed.contains(c.id); });
    for (int i = 0; i < data.lawyerList.size(); ++i)
        data.lawyerIndex.insert(data.lawyerList[i].id, i);
    for (int i = 0; i < data.corporationList.size(); ++i)
        data.corporationIndex.insert(data.corporationList[i].id, i);
    return data;
}

const Lawyer *SiteData::lawyer(const QString &id) const
{
    const auto it = lawyerIndex.constFind(id);
    // Gives nullptr for an unknown or removed id.
    return it == lawyerIndex.constEnd() ? nullptr : &lawyerList[*it];
}

const Corporation *SiteData::corporation(const QString &id) const
{
    const auto it = corporationIndex.constFind(id);
    return it == corporationIndex.constEnd() ? nullptr : &corporationList[*it];
}

int SiteData::classIndex(int mode, const QString &id) const
{
    if (mode == 0) {
        const Lawyer *l = lawyer(id);
        // Mode 0 means lawyers; any other mode means corporations. An unknown id gives -1.
        return l ? int(lawyerClasses().indexOf(l->memberClass)) : -1;
    }
    const Corporation *c = corporation(id);
    return c ? int(corporationKinds().indexOf(c->kind)) : -1;
}

QStringList SiteData::search(int mode, int memberClass, const QString &area,
                             const QString &sort, const QString &direction) const
{
    return search(mode, QList<int>{memberClass}, area, sort, direction);
}

QStringList SiteData::search(int mode, const QList<int> &memberClasses, const QString &area,
                             const QString &sort, const QString &direction) const
{
    struct Hit
    {
        QString id, number, name, bar;
    };
    QList<Hit> hits;
    if (mode == 0) {
        for (const Lawyer &l : lawyerList)
            if (memberClasses.contains(lawyerClasses().indexOf(l.memberClass)) && l.address.startsWith(area))
                hits.append({l.id, l.number, l.kana, l.bar});
    } else {
        for (const Corporation &c : corporationList) {
            // value(0) yields a default Office when a corporation has no offices.
            const Office main = c.offices.value(0);
            if (memberClasses.contains(corporationKinds().indexOf(c.kind)) && main.address.startsWith(area))
                hits.append({c.id, c.number, c.name, main.bar});
        }
    }
    // Compares numerically, so "00123" and "123" order the same.
    const auto byNumber = [](const Hit &a, const Hit &b) { return a.number.toInt() < b.number.toInt(); };
    const auto key = [&sort](const Hit &h) -> QString {
        if (sort == u"name")
            return h.name;
        if (sort == u"bar")
            return QStringLiteral("%1").arg(barAssociations().indexOf(h.bar), 3, 10, QLatin1Char('0'));
        // Any other sort gives every hit the same empty key, leaving the order by number alone.
        return {};
    };
    std::sort(hits.begin(), hits.end(), [&](const Hit &a, const Hit &b) {
        const QString ka = key(a), kb = key(b);
        // Hits with equal keys fall back to number order.
        return ka != kb ? ka < kb : byNumber(a, b);
    });
    if (direction == u"desc")
        std::reverse(hits.begin(), hits.end());
    QStringList ids;
    for (const Hit &h : hits)
        ids.append(h.id);
    return ids;
}

QString detailPathOf(const SiteData &data, int mode, const QString &id)
{
    // For example, a foreign lawyer with id L00001 gives /general_search/detail/L00001?kubun=1. An
    // unknown id gives kubun=-1.
    return QStringLiteral("%1/%2?kubun=%3")
        .arg(mode == 0 ? QStringLiteral("/general_search/detail") : QStringLiteral("/general_search/corporate_detail"),
             id, QString::number(data.classIndex(mode, id)));
}
