/*
 * Builds detail pages shaped like the directory's from one random generator, passed by reference
 * through every helper. A page is Head (doctype, five stylesheet links and an inline script), then
 * Chrome (header menu and breadcrumb), then the data, then Footer. Lawyers get one table and
 * corporations one table per office. Each helper draws from the generator as it goes, so the order
 * of calls fixes which values a given seed yields, and menu and script lengths vary from page to
 * page.
 */
#include "sitepages.h"

#include <QStringList>

namespace {

// Pick draws from these lists uniformly. The surnames include two pairs that differ only in a
// variant kanji, so the pages carry both forms.
const QStringList Surnames{"山田", "鈴木", "佐藤", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "髙橋", "齋藤", "吉田"};
const QStringList GivenNames{"太郎", "花子", "一郎", "美咲", "健太", "由美", "翔", "さくら", "大輔", "恵"};
const QStringList Places{"東京都千代田区丸の内", "大阪府大阪市北区梅田", "愛知県名古屋市中区栄", "福岡県福岡市中央区天神",
                         "北海道札幌市中央区北一条西", "宮城県仙台市青葉区一番町", "広島県広島市中区基町"};
const QStringList Associations{"東京弁護士会", "第一東京弁護士会", "第二東京弁護士会", "大阪弁護士会", "愛知県弁護士会"};

// bounded(n) yields 0 to n - 1, so a list of five associations gives an index from 0 to 4.
QString Pick(QRandomGenerator &random, const QStringList &list)
{
    return list.at(random.bounded(int(list.size())));
}

// Each character is '0' plus 0 to 9, so only ASCII digits come out, and leading zeros stay, as in
// "007".
QString Digits(QRandomGenerator &random, int count)
{
    QString digits;
    for (int k = 0; k < count; ++k)
        digits.append(QChar(u'0' + random.bounded(10)));
    return digits;
}

// The title goes into the markup as given, without escaping. The script holds 45 + bounded(80),
// that is 45 to 124, functions.
QString Head(const QString &title, QRandomGenerator &random)
{
    QString head = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>")
                   + title + QStringLiteral(" | 弁護士情報検索</title>\n");
    for (const char *sheet : {"reset", "common", "layout", "search", "print"})
        head += QStringLiteral("<link rel=\"stylesheet\" href=\"/assets/css/%1.css?v=20231001\">\n").arg(sheet);
    // An inline script of a few kilobytes, as analytics and menu code make it.
    head += QStringLiteral("<script>\n");
    const int functions = 45 + random.bounded(80);
    for (int f = 0; f < functions; ++f) {
        // arg replaces every %1 in the text, so each function's class, name and string all carry
        // the same number f.
        head += QStringLiteral("  function menu%1(e) {\n    var items = document.querySelectorAll(\".menu%1 li\");\n"
                               "    for (var i = 0; i < items.length; i++) { items[i].classList.toggle(\"open\", i === e); }\n"
                               "    return \"メニュー%1\" + (e > 0 ? \" &raquo; \" : \"\");\n  }\n")
                    .arg(f);
    }
    head += QStringLiteral("</script>\n</head>\n");
    return head;
}

QString Chrome(QRandomGenerator &random)
{
    QString chrome = QStringLiteral("<body>\n<div class=\"headerArea\">\n<a class=\"logo\" href=\"/\"><img src=\"/assets/img/logo.png\" alt=\"日本弁護士連合会\"></a>\n"
                                    "<ul class=\"globalMenu\">\n");
    // From 50 to 159 menu items, the main source of the variation in page size.
    const int items = 50 + random.bounded(110);
    for (int k = 0; k < items; ++k) {
        chrome += QStringLiteral("<li class=\"menuItem\"><a href=\"/guide/page%1.html\" title=\"ご案内%1\">ご案内 %1 &gt; 詳しく見る</a></li>\n")
                      .arg(k);
    }
    chrome += QStringLiteral("</ul>\n</div>\n<div class=\"breadcrumb\"><a href=\"/\">トップ</a> &gt; <a href=\"/general_search\">検索</a> &gt; 詳細</div>\n");
    return chrome;
}

QString Footer(QRandomGenerator &random)
{
    QString footer = QStringLiteral("<div class=\"footerArea\">\n<ul class=\"footerMenu\">\n");
    // From 20 to 79 footer links.
    const int items = 20 + random.bounded(60);
    for (int k = 0; k < items; ++k)
        footer += QStringLiteral("<li><a href=\"/about/item%1.html\">サイトのご利用について %1</a></li>\n").arg(k);
    footer += QStringLiteral("</ul>\n<p class=\"copyright\">Copyright &copy; Japan Federation of Bar Associations. All Rights Reserved.</p>\n"
                             "</div>\n<script src=\"/assets/js/common.js\"></script>\n</body>\n</html>\n");
    return footer;
}

// Label and value are inserted raw, so values may carry line breaks and entities such as &nbsp;
// and &amp;.
QString TableRow(const QString &label, const QString &value)
{
    return QStringLiteral("<tr>\n<th>") + label + QStringLiteral("</th>\n<td>") + value + QStringLiteral("</td>\n</tr>\n");
}

QString PostalAddress(QRandomGenerator &random)
{
    // The first arg fills %1 to %3 with the three strings. Each later arg fills the lowest
    // placeholder left, so %4 to %6 get the block numbers (1–9, 1–20, 1–30), %7 a surname for the
    // building and %8 a floor from 1 to 30.
    return QStringLiteral("〒 %1-%2<br> %3%4-%5-%6<br> %7ビル%8階")
        .arg(Digits(random, 3), Digits(random, 4), Pick(random, Places))
        .arg(1 + random.bounded(9)).arg(1 + random.bounded(20)).arg(1 + random.bounded(30))
        .arg(Pick(random, Surnames)).arg(1 + random.bounded(30));
}

QString Telephone(QRandomGenerator &random)
{
    // A zero, one digit, then two groups of four digits, such as 0X-XXXX-XXXX.
    return QStringLiteral("0%1-%2-%3").arg(Digits(random, 1), Digits(random, 4), Digits(random, 4));
}

} // namespace

QString LawyerPage(QRandomGenerator &random)
{
    // The surname is drawn once and used for both the person and the office name, so the two
    // agree. The kana row below stays the same whatever name is drawn.
    const QString surname = Pick(random, Surnames);
    const QString name = surname + QStringLiteral("　") + Pick(random, GivenNames);
    QString page = Head(name, random) + Chrome(random);
    page += QStringLiteral("<div class=\"contents\">\n<h1 class=\"title\">弁護士情報</h1>\n<table class=\"tableDetail\">\n<tbody>\n");
    page += TableRow(QStringLiteral("登録番号"), Digits(random, 5));
    page += TableRow(QStringLiteral("会員区分"), QStringLiteral("弁護士"));
    page += TableRow(QStringLiteral("弁護士会"), Pick(random, Associations));
    page += TableRow(QStringLiteral("氏名かな"), QStringLiteral("やまだ　たろう"));
    page += TableRow(QStringLiteral("氏名"), name);
    page += TableRow(QStringLiteral("性別"), random.bounded(2) ? QStringLiteral("男性") : QStringLiteral("女性"));
    // An entity stands in for an empty cell, as the page gives no country.
    page += TableRow(QStringLiteral("原資格国の国名"), QStringLiteral("&nbsp;"));
    page += TableRow(QStringLiteral("事務所名"), surname + QStringLiteral("&amp;パートナーズ法律事務所"));
    page += TableRow(QStringLiteral("住所"), PostalAddress(random));
    page += TableRow(QStringLiteral("電話番号"), Telephone(random));
    page += TableRow(QStringLiteral("FAX番号"), Telephone(random));
    page += QStringLiteral("</tbody>\n</table>\n<p class=\"note\">\n情報の更新日は2023年10月1日です。\n</p>\n</div>\n");
    return page + Footer(random);
}

QString CorporationPage(QRandomGenerator &random)
{
    const QString name = QStringLiteral("弁護士法人") + Pick(random, Surnames) + QStringLiteral("総合法律事務所");
    QString page = Head(name, random) + Chrome(random);
    page += QStringLiteral("<div class=\"contents\">\n<dl class=\"corporateHead\">\n<dt>届出番号</dt>\n<dd>第")
            + Digits(random, 4) + QStringLiteral("号</dd>\n<dt>法人名</dt>\n<dd>") + name
            + QStringLiteral("</dd>\n<dt>法人種類</dt>\n<dd>弁護士法人</dd>\n</dl>\n");
    // From 1 to 8 offices. The first gets the main-office heading, every later one the branch
    // heading, and the offices are numbered from 1.
    const int offices = 1 + random.bounded(8);
    for (int office = 0; office < offices; ++office) {
        page += office == 0 ? QStringLiteral("<p class=\"titleSub\">主たる事務所</p>\n")
                            : QStringLiteral("<p class=\"titleSub\">従たる事務所</p>\n");
        page += QStringLiteral("<table class=\"tableDetail\">\n<tbody>\n");
        page += TableRow(QStringLiteral("事務所名"), name + QStringLiteral(" 第%1事務所").arg(office + 1));
        page += TableRow(QStringLiteral("弁護士会"), Pick(random, Associations));
        page += TableRow(QStringLiteral("住所"), PostalAddress(random));
        page += TableRow(QStringLiteral("電話番号"), Telephone(random));
        page += TableRow(QStringLiteral("FAX番号"), Telephone(random));
        page += QStringLiteral("</tbody></table>\n");
    }
    page += QStringLiteral("</div>\n");
    return page + Footer(random);
}
