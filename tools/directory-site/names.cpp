/*
 * Generates random Japanese and foreign person names with kana readings, law office and firm
 * names, and building lines for addresses, all from fixed word tables. Weighted tables are parsed
 * once into static lists, and pick turns their weights into a WeightedChoice to draw one entry.
 * Unweighted lists go through anyOf instead. Every public function draws from the caller's
 * SiteRandom, so the output for a seed depends on the order and number of calls made.
 */
#include "names.h"

#include <QList>
#include <QStringList>

namespace {

// A reading paired with its relative weight, which pick hands to WeightedChoice.
struct WeightedReading
{
    Reading reading;
    double weight;
};

// "漢字:かな:weight" entries separated by spaces; a missing weight is 1.
QList<WeightedReading> table(const char *text)
{
    QList<WeightedReading> list;
    for (const QString &entry : QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        // QStringList::value returns an empty string for a missing part, so "アメリカ合衆国::55" gets an
        // empty kana and weight 55, and "林:はやし" gets weight 1.0; a weight that is not a number
        // reads as 0.
        list.append({{parts.value(0), parts.value(1)}, parts.size() > 2 ? parts[2].toDouble() : 1.0});
    }
    return list;
}

Reading pick(SiteRandom &random, const QList<WeightedReading> &list)
{
    QList<double> weights;
    for (const WeightedReading &w : list)
        weights.append(w.weight);
    // The weights are listed in the same order as the entries, so the index WeightedChoice returns
    // picks the matching reading.
    return list[WeightedChoice(weights).pick(random)].reading;
}

const QList<WeightedReading> &familyNames()
{
    // Built on the first call and kept. Entries from 渡部 on carry no weight and so count 1, the
    // lowest weight in the table.
    static const auto list = table(
        "佐藤:さとう:10 鈴木:すずき:9 高橋:たかはし:8 田中:たなか:8 伊藤:いとう:7 渡辺:わたなべ:7 山本:やまもと:7 "
        "中村:なかむら:7 小林:こばやし:6 加藤:かとう:6 吉田:よしだ:6 山田:やまだ:5 佐々木:ささき:5 山口:やまぐち:5 "
        "松本:まつもと:5 井上:いのうえ:5 木村:きむら:4 林:はやし:4 斎藤:さいとう:4 清水:しみず:4 山崎:やまざき:4 "
        "森:もり:4 池田:いけだ:4 橋本:はしもと:4 阿部:あべ:4 石川:いしかわ:3 山下:やました:3 中島:なかじま:3 "
        "石井:いしい:3 小川:おがわ:3 前田:まえだ:3 岡田:おかだ:3 長谷川:はせがわ:3 藤田:ふじた:3 後藤:ごとう:3 "
        "近藤:こんどう:3 村上:むらかみ:3 遠藤:えんどう:3 青木:あおき:3 坂本:さかもと:3 斉藤:さいとう:2 福田:ふくだ:2 "
        "太田:おおた:2 西村:にしむら:2 藤井:ふじい:2 金子:かねこ:2 岡本:おかもと:2 藤原:ふじわら:2 中野:なかの:2 "
        "三浦:みうら:2 原田:はらだ:2 中川:なかがわ:2 松田:まつだ:2 竹内:たけうち:2 小野:おの:2 田村:たむら:2 "
        "中山:なかやま:2 和田:わだ:2 石田:いしだ:2 森田:もりた:2 上田:うえだ:2 原:はら:2 内田:うちだ:2 柴田:しばた:2 "
        "酒井:さかい:2 宮崎:みやざき:2 横山:よこやま:2 高木:たかぎ:2 安藤:あんどう:2 宮本:みやもと:2 大野:おおの:2 "
        "小島:こじま:2 谷口:たにぐち:2 今井:いまい:2 工藤:くどう:2 高田:たかだ:2 増田:ますだ:2 丸山:まるやま:2 "
        "杉山:すぎやま:2 村田:むらた:2 大塚:おおつか:2 新井:あらい:2 小山:こやま:2 平野:ひらの:2 藤本:ふじもと:2 "
        "河野:こうの:2 上野:うえの:2 野口:のぐち:2 武田:たけだ:2 松井:まつい:2 千葉:ちば:2 岩崎:いわさき:2 "
        "菅原:すがわら:2 木下:きのした:2 久保:くぼ:2 佐野:さの:2 野村:のむら:2 松尾:まつお:2 市川:いちかわ:2 "
        "菊地:きくち:2 杉本:すぎもと:2 古川:ふるかわ:2 大西:おおにし:2 島田:しまだ:2 水野:みずの:2 桜井:さくらい:2 "
        "高野:たかの:2 渡部:わたなべ 吉川:よしかわ 山内:やまうち 西田:にしだ 飯田:いいだ 菊池:きくち 西川:にしかわ "
        "小松:こまつ 北村:きたむら 安田:やすだ 五十嵐:いがらし 川口:かわぐち 平田:ひらた 関:せき 中田:なかた "
        "久保田:くぼた 東:ひがし 服部:はっとり 川崎:かわさき 辻:つじ 髙橋:たかはし 山﨑:やまさき 宮﨑:みやざき "
        "髙木:たかぎ 髙田:たかだ 川﨑:かわさき");
    return list;
}

const QList<WeightedReading> &okinawaFamilyNames()
{
    // Used instead of the main table when japaneseName is asked for an Okinawan name.
    static const auto list = table(
        "比嘉:ひが:3 金城:きんじょう:2 大城:おおしろ:2 宮城:みやぎ:2 新垣:あらかき:2 上原:うえはら "
        "知念:ちねん 玉城:たまき 島袋:しまぶくろ 仲宗根:なかそね");
    return list;
}

const QList<WeightedReading> &maleGivenNames()
{
    static const auto list = table(
        "太郎:たろう 一郎:いちろう 健一:けんいち 誠:まこと 大輔:だいすけ 翔太:しょうた 拓也:たくや 和也:かずや "
        "直樹:なおき 浩:ひろし 隆:たかし 修:おさむ 学:まなぶ 博之:ひろゆき 健太:けんた 達也:たつや 哲也:てつや "
        "聡:さとし 剛:つよし 亮:りょう 大介:だいすけ 健:けん 洋平:ようへい 雄一:ゆういち 康弘:やすひろ 正樹:まさき "
        "秀樹:ひでき 和彦:かずひこ 俊介:しゅんすけ 悠:ゆう 陽介:ようすけ 裕太:ゆうた 光男:みつお 茂:しげる "
        "勝:まさる 清:きよし 実:みのる 英明:ひであき 智史:さとし 圭介:けいすけ 祐介:ゆうすけ 慎一郎:しんいちろう "
        "龍之介:りゅうのすけ 健二:けんじ 昌平:しょうへい");
    return list;
}

const QList<WeightedReading> &femaleGivenNames()
{
    static const auto list = table(
        "花子:はなこ 恵子:けいこ 陽子:ようこ 美香:みか 由美:ゆみ 直美:なおみ 真由美:まゆみ 智子:ともこ 裕子:ゆうこ "
        "久美子:くみこ 明美:あけみ 千尋:ちひろ 彩:あや 愛:あい 舞:まい 美咲:みさき 沙織:さおり 麻衣:まい "
        "綾香:あやか 優子:ゆうこ 香織:かおり 奈緒:なお 理恵:りえ 亜希子:あきこ 紀子:のりこ 薫:かおる 遥:はるか "
        "葵:あおい 結衣:ゆい 早紀:さき 瞳:ひとみ 恵美:えみ 加奈子:かなこ 幸子:さちこ");
    return list;
}

const QList<WeightedReading> &countries()
{
    // The kana parts are empty because foreignCountry only returns the kanji. The weights sum to
    // 100.
    static const auto list = table(
        "アメリカ合衆国::55 英国::15 中華人民共和国::12 オーストラリア連邦::5 大韓民国::4 シンガポール共和国::3 "
        "フランス共和国::2 ドイツ連邦共和国::2 カナダ::2");
    return list;
}

QString hiragana(const QString &katakana)
{
    QString text = katakana;
    // Shifts katakana ァ (0x30A1) to ヶ (0x30F6) down by 0x60 into the hiragana block, so スミス
    // becomes すみす. The long-vowel mark ー and the middle dot ・ lie outside that range and stay as
    // they are.
    for (QChar &c : text)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(c.unicode() - 0x60);
    return text;
}

QString anyOf(SiteRandom &random, const char *spaceSeparated)
{
    // The string is split again on every call, and one entry is chosen through random.below over
    // the count, with no weights.
    const QStringList list = QString::fromUtf8(spaceSeparated).split(u' ', Qt::SkipEmptyParts);
    return list[random.below(int(list.size()))];
}

// Ideographic space that joins family and given names. spellWithVariant in sitedata.cpp looks for
// the same character to find the given name.
const QChar nameSpace(0x3000);

} // namespace

PersonName japaneseName(SiteRandom &random, bool okinawan)
{
    // The draw order is family name, then gender, then given name. Changing it changes every name
    // that follows for a seed.
    const Reading family = pick(random, okinawan ? okinawaFamilyNames() : familyNames());
    const bool female = random.chance(0.2);
    const Reading given = pick(random, female ? femaleGivenNames() : maleGivenNames());
    // Kanji and kana are joined separately, so both strings hold the same space at the matching
    // point.
    return {family.kanji + nameSpace + given.kanji, family.kana + nameSpace + given.kana, female};
}

QString foreignCountry(SiteRandom &random)
{
    return pick(random, countries()).kanji;
}

PersonName foreignName(SiteRandom &random, const QString &country)
{
    const bool female = random.chance(0.3);
    // The country must match the exact kanji that foreignCountry returns. Any country other than
    // these two gets katakana names.
    if (country == u"中華人民共和国") {
        // These small tables are parsed anew on every call rather than cached.
        const Reading family = pick(random, table("王:おう 李:り 張:ちょう 劉:りゅう 陳:ちん 楊:よう 趙:ちょう 黄:こう"));
        const Reading given = pick(random, female ? table("娜:な 静:せい 麗:れい 敏:びん 芳:ほう")
                                                  : table("偉:い 洋:よう 強:きょう 軍:ぐん 磊:らい 涛:とう"));
        return {family.kanji + nameSpace + given.kanji, family.kana + nameSpace + given.kana, female};
    }
    if (country == u"大韓民国") {
        const Reading family = pick(random, table("金:きむ 李:い 朴:ぱく 崔:ちぇ 鄭:ちょん"));
        const Reading given = pick(random, female ? table("智恩:じうん 秀妍:すよん 恵珍:へじん")
                                                  : table("民俊:みんじゅん 志勲:じふん 成浩:そんほ"));
        return {family.kanji + nameSpace + given.kanji, family.kana + nameSpace + given.kana, female};
    }
    const QString family = anyOf(random, "スミス ジョンソン ウィリアムズ ブラウン ジョーンズ ミラー デイビス ウィルソン "
                                         "テイラー アンダーソン トンプソン ホワイト ハリス クラーク ルイス ウォーカー "
                                         "ヤング アレン キング ライト マーティン ミュラー");
    const QString given = female ? anyOf(random, "サラ エミリー ジェニファー エリザベス レイチェル キャサリン ローラ")
                                 : anyOf(random, "ジョン マイケル デビッド ジェームズ ロバート ウィリアム リチャード "
                                                 "トーマス ダニエル アンドリュー クリストファー");
    return {family + nameSpace + given, hiragana(family) + nameSpace + hiragana(given), female};
}

QString officeName(SiteRandom &random, const QString &place)
{
    // The family name is drawn before the roll even for forms that do not use it, so every call
    // consumes that draw.
    const Reading family = pick(random, familyNames());
    const double roll = random.unit();
    // The thresholds are cumulative. A roll of 0.5 fails the 0.42 test and passes the 0.57 one,
    // giving a name like 佐藤総合法律事務所.
    if (roll < 0.03)
        return family.kanji + QStringLiteral("&パートナーズ法律事務所");
    if (roll < 0.42)
        return family.kanji + QStringLiteral("法律事務所");
    if (roll < 0.57)
        return family.kanji + QStringLiteral("総合法律事務所");
    if (roll < 0.70)
        return place + anyOf(random, "中央法律事務所 第一法律事務所 綜合法律事務所 合同法律事務所 市民法律事務所");
    if (roll < 0.85)
        return anyOf(random, "あさひ ひまわり みなと さくら けやき ひかり みらい 青葉 若葉 つばさ はるか") +
               QStringLiteral("法律事務所");
    if (roll < 0.95)
        return family.kanji + u'・' + pick(random, familyNames()).kanji + QStringLiteral("法律事務所");
    return anyOf(random, "リーガルパートナーズ アーク ライズ ブライト グリーン クレスト フォーサイト") +
           QStringLiteral("法律事務所");
}

QString foreignFirmName(SiteRandom &random)
{
    // Joins the two parts with a middle dot, for example ベイカー・ローオフィス.
    return anyOf(random, "ベイカー ハドソン ウェストン グレイ モーガン ハミルトン ブラック") + u'・' +
           anyOf(random, "アンド・パートナーズ ローオフィス リーガル インターナショナル");
}

QString buildingLine(SiteRandom &random, const QString &town)
{
    QString building;
    // The building form is drawn before the floor, and the floor before the floor style. Forms 1
    // to 4 consume extra draws.
    switch (random.below(5)) {
    case 0: building = town + QStringLiteral("ビル"); break;
    case 1: building = pick(random, familyNames()).kanji + QStringLiteral("ビル"); break;
    case 2: building = QStringLiteral("第") + QString::number(random.between(1, 12)) + anyOf(random, "中央 共栄 昭和 平和 新光 日栄 富士 東洋 大同 興和 太陽") + QStringLiteral("ビル"); break;
    case 3: building = anyOf(random, "中央 駅前 共栄 太陽 富士 東洋 興和") + QStringLiteral("ビルディング"); break;
    default: building = anyOf(random, "センター スカイ シティ グランド") + QStringLiteral("タワー"); break;
    }
    const int floor = random.between(2, 12);
    switch (random.below(3)) {
    case 0: return building + QString::number(floor) + QStringLiteral("階");
    case 1: return building + QString::number(floor) + u'F';
    // The room number is the floor times 100 plus a digit, so floor 7 with a 3 gives 703号室.
    default: return building + QString::number(floor * 100 + random.between(1, 9)) + QStringLiteral("号室");
    }
}
