/*
 * Builds minimal HTML pages and addresses for the imitation directory under origin, each page
 * opening with <html lang="ja">. Result lists combine an optional count block, one name link per
 * address wrapped in the element the mode picks, and an optional next link. Detail pages put
 * lawyer fields in table rows and corporation fields in a dl followed by one titled table per
 * office.
 */
#include "pagemarkup.h"

namespace PageMarkup {

QString resultUrl(int page)
{
    // For example, page 3 gives origin followed by /general_search/result?page=3; the page number
    // is not checked, so zero or negative values pass through.
    return origin + QStringLiteral("/general_search/result?page=%1").arg(page);
}

QString detail(int id)
{
    return origin + QStringLiteral("/detail?id=%1").arg(id);
}

// Every page begins with a quoted attribute, as real pages do: the page text
// starts with the JSON quote, so its first line runs up to the page's first quote.
QString searchForm()
{
    return QStringLiteral("<html lang=\"ja\">\n<body>\n<form action=\"/general_search/result\">\n"
                          "<label class=\"checkboxLabel\">弁護士</label>\n"
                          "<input class=\"input inputL\" type=\"text\" name=\"area\">\n"
                          "<button id=\"buttonSearch\">検索</button>\n</form>\n</body>\n</html>");
}

QString challenge(const QString &line)
{
    return QStringLiteral("<html lang=\"ja\">\n<body>\n") + line + QStringLiteral("\n</body>\n</html>");
}

QString resultList(int hits, const QStringList &addresses, const QString &nextHref, CsvMode mode)
{
    QStringList lines{QStringLiteral("<html lang=\"ja\">"), QStringLiteral("<body>")};
    // Only a negative hits drops the count block; hits 0 still emits one with 0 in it.
    if (hits >= 0) {
        lines << QStringLiteral("<div class=\"sortBlockHeaderLead\">") << QStringLiteral("<span>")
              << QStringLiteral("全%1件中").arg(hits) << QStringLiteral("</span>") << QStringLiteral("</div>");
    }
    for (const QString &address : addresses) {
        // Ampersands in each address become &amp;, so an href such as /detail?id=1&x=2 stays valid
        // markup; nextHref below is inserted as given.
        lines << (mode == CsvMode::Lawyer ? QStringLiteral("<p class=\"fontExLaw\">") : QStringLiteral("<td class=\"fontExCorp\">"))
              << QStringLiteral("<a href=\"%1\">氏名</a>").arg(QString(address).replace(u'&', QStringLiteral("&amp;")))
              << (mode == CsvMode::Lawyer ? QStringLiteral("</p>") : QStringLiteral("</td>"));
    }
    if (!nextHref.isEmpty())
        lines << QStringLiteral("<a href=\"%1\" rel=\"next\">次へ</a>").arg(nextHref);
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    // Lines are joined with single newlines and no trailing one.
    return lines.join(u'\n');
}

QString lawyer(const QString &name, const QString &number)
{
    // An empty number drops the registration row, leaving only the name row; the two-argument
    // arg() fills %1 and %2 in one pass, so a name containing %1 is not substituted again.
    const QString numberRow =
        number.isEmpty() ? QString() : QStringLiteral("<tr>\n<th>登録番号</th>\n<td>%1</td>\n</tr>\n").arg(number);
    return QStringLiteral("<html lang=\"ja\">\n<table>\n%1<tr>\n<th>氏名</th>\n<td>%2</td>\n</tr>\n</table>\n</html>")
        .arg(numberRow, name);
}

QString corporation()
{
    QString markup = QStringLiteral("<html lang=\"ja\">\n<dl>\n<dt>法人名</dt>\n<dd>弁護士法人試験</dd>\n</dl>\n");
    // The offices always come in this order, each as its own titled table.
    for (const QString &office : {QStringLiteral("本店"), QStringLiteral("支店")}) {
        markup += QStringLiteral("<p class=\"titleSub\">事務所</p>\n<table>\n<tbody>\n<tr>\n<th>事務所名</th>\n"
                                 "<td>%1</td>\n</tr>\n</tbody></table>\n")
                      .arg(office);
    }
    return markup + QStringLiteral("</html>");
}

} // namespace PageMarkup
