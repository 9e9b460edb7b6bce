/*
 * Builds the in-memory list of municipalities, each with a bar, phone area code, postal prefix,
 * street names and a weight. loadMunicipalities reads a bundled CSV and fills each row from the
 * prefecture table, indexed by the prefecture number. It then goes prefecture by prefecture,
 * overriding fields from the city table and spreading the prefecture's member count across its
 * municipalities as weights. municipalities(), commonTowns() and barAssociations() each build
 * their list on first call and return the same reference afterwards. Postal prefixes come from a
 * hash of the municipality code, so they are the same on every run.
 */
#include "areas.h"

#include "sitedata.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

struct PrefectureFacts
{
    // Empty for the thirteenth entry, which barAssociations() skips when collecting names.
    const char *bar;
    int members;          // about the real number of members, for the weights
    // Inclusive range for the first two postal digits; from equal to to pins them.
    int postalFrom, postalTo;
    const char *phoneArea;
    const char *capital;
};

// In code order, 01 北海道 to 47 沖縄県.
const PrefectureFacts prefectureFacts[47] = {
    {"札幌弁護士会", 1000, 4, 9, "011", "札幌市"},
    {"青森県弁護士会", 130, 3, 3, "017", "青森市"},
    {"岩手弁護士会", 110, 2, 2, "019", "盛岡市"},
    {"仙台弁護士会", 500, 98, 98, "022", "仙台市"},
    {"秋田弁護士会", 80, 1, 1, "018", "秋田市"},
    {"山形県弁護士会", 100, 99, 99, "023", "山形市"},
    {"福島県弁護士会", 200, 96, 97, "024", "福島市"},
    {"茨城県弁護士会", 300, 30, 31, "029", "水戸市"},
    {"栃木県弁護士会", 230, 32, 32, "028", "宇都宮市"},
    {"群馬弁護士会", 320, 37, 37, "027", "前橋市"},
    {"埼玉弁護士会", 950, 33, 36, "048", "さいたま市"},
    {"千葉県弁護士会", 870, 26, 29, "043", "千葉市"},
    {"", 22000, 10, 20, "03", "千代田区"},
    {"神奈川県弁護士会", 1800, 21, 25, "045", "横浜市"},
    {"新潟県弁護士会", 290, 94, 95, "025", "新潟市"},
    {"富山県弁護士会", 120, 93, 93, "076", "富山市"},
    {"金沢弁護士会", 190, 92, 92, "076", "金沢市"},
    {"福井弁護士会", 110, 91, 91, "0776", "福井市"},
    {"山梨県弁護士会", 130, 40, 40, "055", "甲府市"},
    {"長野県弁護士会", 260, 38, 39, "026", "長野市"},
    {"岐阜県弁護士会", 210, 50, 50, "058", "岐阜市"},
    {"静岡県弁護士会", 510, 41, 43, "054", "静岡市"},
    {"愛知県弁護士会", 2100, 44, 49, "052", "名古屋市"},
    {"三重弁護士会", 200, 51, 51, "059", "津市"},
    {"滋賀弁護士会", 160, 52, 52, "077", "大津市"},
    {"京都弁護士会", 850, 60, 62, "075", "京都市"},
    {"大阪弁護士会", 4900, 53, 59, "06", "大阪市"},
    {"兵庫県弁護士会", 1050, 65, 67, "078", "神戸市"},
    {"奈良弁護士会", 170, 63, 63, "0742", "奈良市"},
    {"和歌山弁護士会", 150, 64, 64, "073", "和歌山市"},
    {"鳥取県弁護士会", 70, 68, 68, "0857", "鳥取市"},
    {"島根県弁護士会", 80, 69, 69, "0852", "松江市"},
    {"岡山弁護士会", 420, 70, 71, "086", "岡山市"},
    {"広島弁護士会", 650, 72, 73, "082", "広島市"},
    {"山口県弁護士会", 170, 74, 75, "083", "山口市"},
    {"徳島弁護士会", 90, 77, 77, "088", "徳島市"},
    {"香川県弁護士会", 180, 76, 76, "087", "高松市"},
    {"愛媛弁護士会", 170, 79, 79, "089", "松山市"},
    {"高知弁護士会", 90, 78, 78, "088", "高知市"},
    {"福岡県弁護士会", 1400, 80, 83, "092", "福岡市"},
    {"佐賀県弁護士会", 110, 84, 84, "0952", "佐賀市"},
    {"長崎県弁護士会", 160, 85, 85, "095", "長崎市"},
    {"熊本県弁護士会", 290, 86, 86, "096", "熊本市"},
    {"大分県弁護士会", 170, 87, 87, "097", "大分市"},
    {"宮崎県弁護士会", 140, 88, 88, "0985", "宮崎市"},
    {"鹿児島県弁護士会", 210, 89, 89, "099", "鹿児島市"},
    {"沖縄弁護士会", 280, 90, 90, "098", "那覇市"},
};

// Cities whose share of their prefecture's lawyers is known to be large.
struct CityFacts
{
    // share is the fraction of the prefecture's members this city gets; towns is space-separated
    // and may be empty.
    const char *prefecture, *city;
    double share;
    const char *postalPrefix, *phoneArea, *towns;
};

const CityFacts cityFacts[] = {
    {"東京都", "千代田区", 0.30, "100", "03", "丸の内 大手町 有楽町 霞が関 内幸町 永田町 麹町 九段北 神田錦町 平河町 神田小川町 一番町"},
    {"東京都", "中央区", 0.16, "104", "03", "銀座 日本橋 八重洲 京橋 築地 新川 日本橋室町 日本橋兜町"},
    {"東京都", "港区", 0.16, "105", "03", "虎ノ門 新橋 赤坂 西新橋 六本木 芝 浜松町 愛宕 南青山"},
    {"東京都", "新宿区", 0.07, "160", "03", "西新宿 新宿 四谷 市谷本村町 高田馬場"},
    {"大阪府", "大阪市", 0.82, "530", "06", "北区西天満 北区梅田 中央区北浜 中央区本町 北区堂島浜 中央区今橋 西区靱本町"},
    {"愛知県", "名古屋市", 0.70, "460", "052", "中区丸の内 中区栄 東区東桜 中村区名駅 中区錦"},
    {"北海道", "札幌市", 0.62, "060", "011", "中央区大通西 中央区北一条西 中央区南一条西 北区北七条西"},
    {"北海道", "函館市", 0.05, "040", "0138", ""},
    {"北海道", "旭川市", 0.07, "070", "0166", ""},
    {"北海道", "釧路市", 0.04, "085", "0154", ""},
    {"北海道", "帯広市", 0.03, "080", "0155", ""},
    {"神奈川県", "横浜市", 0.55, "231", "045", "中区日本大通 中区尾上町 中区本町 西区みなとみらい 西区北幸"},
    {"神奈川県", "川崎市", 0.15, "210", "044", ""},
    {"福岡県", "福岡市", 0.62, "810", "092", "中央区天神 中央区赤坂 中央区大名 博多区博多駅前"},
    {"福岡県", "北九州市", 0.18, "803", "093", "小倉北区金田 小倉北区城内"},
    {"京都府", "京都市", 0.85, "604", "075", "中京区両替町 中京区烏丸町 上京区丸太町"},
    {"兵庫県", "神戸市", 0.60, "650", "078", "中央区東町 中央区江戸町 中央区橘通 中央区三宮町"},
    {"宮城県", "仙台市", 0.80, "980", "022", "青葉区一番町 青葉区国分町 青葉区本町"},
    {"広島県", "広島市", 0.70, "730", "082", "中区上八丁堀 中区八丁堀 中区基町"},
    {"埼玉県", "さいたま市", 0.50, "330", "048", "浦和区高砂 浦和区岸町 大宮区桜木町"},
    {"千葉県", "千葉市", 0.50, "260", "043", "中央区中央 中央区富士見"},
    {"静岡県", "静岡市", 0.35, "420", "054", ""},
    {"静岡県", "浜松市", 0.30, "430", "053", ""},
    {"岡山県", "岡山市", 0.70, "700", "086", "北区南方 北区弓之町"},
    {"熊本県", "熊本市", 0.75, "860", "096", ""},
    {"沖縄県", "那覇市", 0.60, "900", "098", ""},
};

// Hokkaido has four bars; these places belong to the three besides Sapporo.
const char *const hakodateArea = "函館市 北斗市 七飯町 森町 八雲町 江差町 松前町 長万部町 知内町 木古内町 鹿部町 厚沢部町 乙部町 上ノ国町 奥尻町 今金町 せたな町 福島町";
const char *const asahikawaArea = "旭川市 名寄市 士別市 富良野市 稚内市 留萌市 深川市 美瑛町 東神楽町 当麻町 比布町 鷹栖町 東川町 上富良野町 中富良野町 枝幸町 浜頓別町 羽幌町 増毛町";
const char *const kushiroArea = "釧路市 帯広市 北見市 網走市 根室市 紋別市 中標津町 音更町 釧路町 厚岸町 別海町 美幌町 遠軽町 斜里町 幕別町 芽室町";

// Given to the capital only in prefectures where no city fact matched.
const double capitalShare = 0.55;

QStringList words(const char *text)
{
    // An empty string gives an empty list.
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

QString hokkaidoBar(const QString &city)
{
    // The three lists are checked in order and each call re-splits them; a name in none of them
    // falls to the last return.
    if (words(hakodateArea).contains(city))
        return QStringLiteral("函館弁護士会");
    if (words(asahikawaArea).contains(city))
        return QStringLiteral("旭川弁護士会");
    if (words(kushiroArea).contains(city))
        return QStringLiteral("釧路弁護士会");
    return QStringLiteral("札幌弁護士会");
}

// The share of a municipality without known facts, before scaling.
double kindWeight(const Municipality &m)
{
    // Every result is positive, so spread below is nonzero whenever some municipality is unfixed,
    // the only case where it divides.
    if (m.designatedCity)
        return 10;
    if (m.name.endsWith(u'市') || m.name.endsWith(u'区'))
        return 1;
    return m.name.endsWith(u'村') ? 0.04 : 0.12;
}

// A stable number per municipality, so postal codes do not depend on the seed.
quint32 placeHash(const QString &code)
{
    // Each UTF-16 unit is xored in and the product wraps modulo 2^32, so a code always hashes the
    // same.
    quint32 h = 2166136261u;
    for (QChar c : code)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

QList<QStringList> readCsv(const QString &path)
{
    QFile file(path);
    // A missing resource ends the process. Rows keep any field count, because callers read through
    // value(), which gives an empty string past the end.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("area data missing: %s", qPrintable(path));
    QList<QStringList> rows;
    QTextStream in(&file);
    in.readLine(); // header
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            rows.append(line.split(u','));
    }
    return rows;
}

QList<Municipality> loadMunicipalities()
{
    QList<Municipality> list;
    QList<QString> codes;
    // Columns are prefecture number, municipality code, prefecture name and municipality name.
    for (const QStringList &row : readCsv(QStringLiteral(":/lodorin-site/municipalities.csv"))) {
        Municipality m;
        m.prefecture = row.value(2);
        m.name = row.value(3);
        const QString code = row.value(1);
        const int pref = row.value(0).toInt();
        // A number outside 1..47, including 0 from an unparsable field, is clamped to the first or
        // last entry.
        const PrefectureFacts &facts = prefectureFacts[qBound(1, pref, 47) - 1];
        // Designated means the code's third character is "1", except in prefecture 13.
        m.designatedCity = pref != 13 && code.mid(2, 1) == u"1";
        m.village = m.name.endsWith(u'町') || m.name.endsWith(u'村');
        m.bar = pref == 1 ? hokkaidoBar(m.name) : QString::fromUtf8(facts.bar);
        // In prefecture 13, codes not starting with "131" get phone area "042" instead of the
        // table's.
        const bool tokyoCity = pref == 13 && !code.startsWith(u"131");
        m.phoneArea = tokyoCity ? QStringLiteral("042") : QString::fromUtf8(facts.phoneArea);
        const quint32 h = placeHash(code);
        // With postalFrom 10, postalTo 20 and h 1000, 1000 % 11 is 10, so firstTwo is 20. (1000 >>
        // 8) % 10 is 3, giving "203". A range of 3 to 3 pads to "03".
        const int firstTwo = facts.postalFrom + int(h % quint32(facts.postalTo - facts.postalFrom + 1));
        m.postalPrefix = QStringLiteral("%1%2").arg(firstTwo, 2, 10, QLatin1Char('0')).arg((h >> 8) % 10);
        list.append(m);
        // codes runs parallel to list, and the second pass relies on index i naming the same
        // municipality in both.
        codes.append(code);
    }

    // Scale each prefecture: known cities keep their share, the capital
    // takes its usual share, the rest is spread by kind.
    for (int p = 0; p < 47; ++p) {
        const PrefectureFacts &facts = prefectureFacts[p];
        // Members are picked by the two-digit code prefix, while city facts match by prefecture
        // name, so a fact applies only when both agree.
        const QString prefCode = QStringLiteral("%1").arg(p + 1, 2, 10, QLatin1Char('0'));
        QList<int> members;
        for (int i = 0; i < list.size(); ++i)
            if (codes[i].startsWith(prefCode))
                members.append(i);
        double fixedShare = 0, spread = 0;
        QHash<int, double> fixed;
        for (int i : members) {
            Municipality &m = list[i];
            // A match also replaces the hashed postal prefix and the phone area, and sets towns.
            for (const CityFacts &c : cityFacts) {
                if (m.prefecture == QString::fromUtf8(c.prefecture) && m.name == QString::fromUtf8(c.city)) {
                    fixed.insert(i, c.share);
                    m.postalPrefix = QString::fromUtf8(c.postalPrefix);
                    m.phoneArea = QString::fromUtf8(c.phoneArea);
                    m.towns = words(c.towns);
                }
            }
        }
        // Applies only when no city fact matched. The first insert makes fixed non-empty, so only
        // the first member named like the capital gets capitalShare.
        for (int i : members)
            if (fixed.isEmpty() && list[i].name == QString::fromUtf8(facts.capital))
                fixed.insert(i, capitalShare);
        for (int i : members) {
            if (fixed.contains(i))
                fixedShare += fixed.value(i);
            else
                spread += kindWeight(list[i]);
        }
        // With members 100, the capital fixed at 0.55, one name ending 市 (1) and one ending 町
        // (0.12), spread is 1.12. The weights are 55, 100·0.45·1/1.12 ≈ 40.2 and
        // 100·0.45·0.12/1.12 ≈ 4.8.
        for (int i : members) {
            const double share = fixed.contains(i) ? fixed.value(i)
                                                   : (1 - fixedShare) * kindWeight(list[i]) / spread;
            list[i].weight = facts.members * share;
        }
    }
    return list;
}

} // namespace

const QList<Municipality> &municipalities()
{
    // Loaded on the first call; later calls return this same list.
    static const QList<Municipality> list = loadMunicipalities();
    return list;
}

const QStringList &commonTowns()
{
    // Generic street names, split once on first call.
    static const QStringList towns = words(
        "本町 中央 栄町 幸町 錦町 旭町 緑町 桜町 若松町 大手町 元町 新町 宮町 東町 西町 南町 北町 駅前 "
        "城東 城南 末広町 寿町 松原 昭和町 本通 港町 住吉町 日吉町 富士見町 朝日町 八幡町 天神 曙町 "
        "花園町 山手町 中町 上町 大通");
    return towns;
}

const QStringList &barAssociations()
{
    static const QStringList bars = [] {
        // Seven names come first. Then each non-empty table bar not already present is appended in
        // table order, so repeats, such as the Hokkaido entry's, are skipped.
        QStringList list = words("東京弁護士会 第一東京弁護士会 第二東京弁護士会 札幌弁護士会 函館弁護士会 旭川弁護士会 釧路弁護士会");
        for (const PrefectureFacts &facts : prefectureFacts) {
            const QString bar = QString::fromUtf8(facts.bar);
            if (!bar.isEmpty() && !list.contains(bar))
                list.append(bar);
        }
        return list;
    }();
    return bars;
}
