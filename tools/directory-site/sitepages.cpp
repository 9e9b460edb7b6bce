/*
 * Builds the mock directory's pages as HTML strings: the top page, the search forms, the
 * challenge, result lists, detail pages and the error, busy and maintenance pages, plus script and
 * markup pieces that the routes insert into detail pages. All of these pages except busyPage() go
 * through page(), which wraps a title and main markup in the shared head, header and footer and
 * fills three hook points from PageFiller when the seed is nonzero. resultList() works out the
 * shown page's bounds once and passes them to countBlock(), the entry builders and pager(), which
 * build every list link from the same ResultList query items through listHref(). Data values are
 * HTML-escaped where they enter markup; link addresses are escaped once, whole.
 */
#include "sitepages.h"

#include "pagefiller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Empty cells hold a no-break space, as the directory writes them.
QString cell(const QString &value)
{
    // The no-break space goes out as the entity itself, unescaped, so it stays "&nbsp;" in the
    // page; any other value is escaped.
    return value.isEmpty() ? QStringLiteral("&nbsp;") : escaped(value);
}

// "〒 100-0001 東京都…" with the building on a line of its own.
QString addressCell(const QString &postal, const QString &address, const QString &lineBreak)
{
    // Only when both parts are empty does the cell fall back to the no-break space; a postal code
    // alone still gets written with its mark.
    if (postal.isEmpty() && address.isEmpty())
        return QStringLiteral("&nbsp;");
    QString text = escaped(address);
    // Only the first space splits, since the building line is joined after one space: "千代田区丸の内1-1
    // ビル5階" becomes "千代田区丸の内1-1" + lineBreak + "ビル5階". Escaping first adds no spaces, so the split
    // falls at the same place.
    const int space = int(text.indexOf(u' '));
    if (space >= 0)
        text = text.left(space) + lineBreak + text.mid(space + 1);
    // mid(1) drops the postal code's first character, its mark, and the mark is written again with
    // a space after it, then one more space before the address.
    return postal.isEmpty() ? text : QStringLiteral("〒 ") + postal.mid(1) + u' ' + text;
}

// SiteAssets::withAssets() hooks on the icon line, "</head>" and the body tag.
QString page(const QString &title, const QString &main, quint32 fillerSeed = 0)
{
    // With seed 0 all pieces are empty strings, so the three hooks in the template vanish. The
    // one-pass arg() below fills %1 title, %2 main, %3 head script before "</head>", %4 menu after
    // the header and %5 footer links, without rereading any "%" inside main.
    const PageFiller::Pieces filler = fillerSeed ? PageFiller::make(fillerSeed) : PageFiller::Pieces{};
    return QStringLiteral(R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1｜弁護士情報検索（模擬）</title>
<link rel="icon" href="data:,">
<style>
  body { font-family: sans-serif; margin: 0; color: #222; }
  .headerArea, .footerArea { background: #123a6b; color: #fff; padding: 8px 16px; }
  .headerArea a { color: #fff; }
  .contentsArea { padding: 16px; max-width: 960px; }
  .tableDetail th, .searchTable th { text-align: left; background: #eef2f7; padding: 4px 8px; }
  .tableDetail td, .searchTable td { padding: 4px 8px; }
  .pagerList li { display: inline-block; margin: 0 4px; }
</style>
<script>
  window.dataLayer = window.dataLayer || [];
</script>
%3</head>
<body class="pageBody">
<div class="headerArea">
  <div class="headerInner">
    <p class="siteName"><a href="/">弁護士情報検索（模擬サイト）</a></p>
    <ul class="globalNav">
      <li><a href="/general_search">弁護士を探す</a></li>
      <li><a href="/general_search/corporate_top">弁護士法人を探す</a></li>
    </ul>
  </div>
</div>
%4
<div class="contentsArea">
%2
</div>

<div class="footerArea">
%5  <p class="copyright">このサイトは試験と説明のための模擬サイトです。</p>
</div>
<script>
  document.documentElement.className += ' js';
</script>
</body>
</html>
)").arg(title, main, filler.headScript, filler.menu, filler.footerLinks);
}

QString checkboxes(int mode)
{
    // Any mode other than 0 is taken as corporations.
    const QStringList &labels = mode == 0 ? lawyerClasses() : corporationKinds();
    QString html;
    // Each box's value is its index, 0 to 2, the number resultList() reads back from "kubun[]";
    // only the first box starts ticked.
    for (int i = 0; i < labels.size(); ++i) {
        html += QStringLiteral("          <input type=\"checkbox\" name=\"kubun[]\" value=\"%1\" id=\"kubun%1\"%2>\n"
                               "          <label for=\"kubun%1\" class=\"checkboxLabel\">%3</label>\n")
                    .arg(i)
                    .arg(i == 0 ? QStringLiteral(" checked") : QString())
                    .arg(labels[i]);
    }
    return html;
}

// Links carry percent-encoded queries: they go into templates with the
// one-pass, several-argument arg(), never a chain that would read "%2B" as a placeholder.

// A link to the same list with other query items; "&" written "&amp;" as in any page.
QString listHref(const SitePages::ResultList &list, const QStringList &extraItems)
{
    // The raw, still percent-encoded items are joined with "&" before the whole address is
    // escaped, so each "&" ends up as "&amp;". queryItems never holds page, so an added "page="
    // appears once.
    return escaped(list.path + u'?' + (list.queryItems + extraItems).join(u'&'));
}

QStringList withoutSort(const QStringList &items)
{
    // Dropping the current sort and direction keeps each sort link from carrying two of each.
    QStringList kept;
    for (const QString &item : items)
        if (!item.startsWith(u"sort=") && !item.startsWith(u"direction="))
            kept.append(item);
    return kept;
}

QString sortLinks(const SitePages::ResultList &list)
{
    // The keys are the sort values SiteData::search accepts; with two directions each, six links
    // result.
    static const QList<std::pair<const char *, const char *>> orders = {
        {"number", "登録番号順"}, {"name", "かな順"}, {"bar", "所属弁護士会順"}};
    // A copy, so the caller's list keeps its sort items for the pager and detail links.
    SitePages::ResultList unsorted = list;
    unsorted.queryItems = withoutSort(list.queryItems);
    QString html = QStringLiteral("    <ul class=\"sortLinks\">\n");
    for (const auto &[key, label] : orders) {
        for (const char *direction : {"asc", "desc"}) {
            html += QStringLiteral("      <li><a href=\"%1\">%2（%3）</a></li>\n")
                        .arg(listHref(unsorted, {QStringLiteral("sort=") + QLatin1String(key),
                                                 QStringLiteral("direction=") + QLatin1String(direction)}),
                             QString::fromUtf8(label),
                             qstrcmp(direction, "asc") == 0 ? QStringLiteral("昇順") : QStringLiteral("降順"));
        }
    }
    return html + QStringLiteral("    </ul>\n");
}

// The count stands two lines below the lead; the corporation list puts a label between.
QString countBlock(const SitePages::ResultList &list, int first, int last)
{
    // The corporation list's extra label is what puts its count two lines below the lead instead
    // of one.
    QString html = QStringLiteral("  <div class=\"sortBlockHeader\">\n"
                                  "    <div class=\"sortBlockHeaderLead\">\n"
                                  "      <p class=\"resultCount\">\n");
    if (list.mode == 1)
        html += QStringLiteral("        <span class=\"resultLabel\">検索結果</span>\n");
    // The total counts every hit, not just the shown page.
    html += QStringLiteral("        全%1件中\n      </p>\n").arg(list.ids.size());
    // first is a 0-based start and last an exclusive end, so 45 hits on page 2 of 20 give first
    // 20, last 40 and "21～40件を表示"; with no hits the range line is left out.
    if (!list.ids.isEmpty())
        html += QStringLiteral("      <p class=\"resultRange\">%1～%2件を表示</p>\n").arg(first + 1).arg(last);
    html += QStringLiteral("    </div>\n");
    return html + sortLinks(list) + QStringLiteral("  </div>\n");
}

// extraItem: one more query item, so the address differs while the entry stays.
QString detailAddress(const SiteData &data, const SitePages::ResultList &list, const QString &id, const QString &extraItem)
{
    // detailPathOf already gives a query, so the extra item follows with "&".
    return escaped(list.origin + detailPathOf(data, list.mode, id) + (extraItem.isEmpty() ? QString() : u'&' + extraItem));
}

QString lawyerEntries(const SiteData &data, const SitePages::ResultList &list, int first, int last, const QString &extraItem)
{
    QString html = QStringLiteral("  <ul class=\"resultList\">\n");
    for (int i = first; i < last; ++i) {
        // list.ids must hold only ids that data knows, as SiteData::search returns them; the
        // pointer is used without a check.
        const Lawyer &l = *data.lawyer(list.ids[i]);
        html += QStringLiteral("    <li class=\"resultItem\">\n"
                               "      <p class=\"fontExLaw resultName\">%1</p>\n"
                               "      <a href=\"%2\" class=\"linkDetail\" target=\"_self\">詳細を見る</a>\n"
                               "      <p class=\"resultSub\">%3　%4</p>\n"
                               "    </li>\n")
                    .arg(escaped(l.name), detailAddress(data, list, l.id, extraItem), escaped(l.bar), escaped(l.office));
    }
    return html + QStringLiteral("  </ul>\n");
}

QString corporationEntries(const SiteData &data, const SitePages::ResultList &list, int first, int last,
                           const QString &extraItem)
{
    QString html = QStringLiteral("  <table class=\"resultTable\">\n"
                                  "    <thead>\n"
                                  "      <tr><th>法人名</th><th>詳細</th><th>法人種類</th><th>主たる法律事務所</th></tr>\n"
                                  "    </thead>\n"
                                  "    <tbody>\n");
    for (int i = first; i < last; ++i) {
        // As with lawyers, each id must be one of data's corporations.
        const Corporation &c = *data.corporation(list.ids[i]);
        html += QStringLiteral("      <tr>\n"
                               "        <td class=\"fontExCorp\">%1</td>\n"
                               "        <td class=\"cellDetail\"><a href=\"%2\">詳細</a></td>\n"
                               "        <td>%3</td>\n"
                               "        <td>%4</td>\n"
                               "      </tr>\n")
                    .arg(escaped(c.name), detailAddress(data, list, c.id, extraItem), escaped(c.kind),
                         escaped(c.offices.value(0).address));
    }
    return html + QStringLiteral("    </tbody>\n  </table>\n");
}

// Page 2 again, its query item v one more than now: an address never read before.
QString repeatedPageLink(SitePages::ResultList list)
{
    // The list is taken by value, so dropping v= items leaves the caller's list alone. Every v=
    // item is removed and the last one's value kept; with none, or a value toInt() cannot read, v
    // stays 0. Items "kubun[]=0&v=3" give a link with "page=2&v=4".
    int v = 0;
    list.queryItems.removeIf([&v](const QString &item) {
        if (!item.startsWith(QStringLiteral("v=")))
            return false;
        v = item.mid(2).toInt();
        return true;
    });
    return listHref(list, {QStringLiteral("page=2"), QStringLiteral("v=%1").arg(v + 1)});
}

QString pager(const SitePages::ResultList &list, int pageCount)
{
    // A single page, which includes an empty list, gets no pager at all.
    if (pageCount <= 1)
        return {};
    const auto pageLink = [&list](int page) { return listHref(list, {QStringLiteral("page=%1").arg(page)}); };
    QString html = QStringLiteral("  <div class=\"pager\">\n    <ul class=\"pagerList\">\n");
    if (list.page > 1)
        html += QStringLiteral("      <li class=\"prev\"><a href=\"%1\" rel=\"prev\">前へ</a></li>\n").arg(pageLink(list.page - 1));
    // The numbered links cover at most four pages either side of the current one: page 2 of 10
    // shows 1 to 6, page 8 of 10 shows 4 to 10.
    for (int p = std::max(1, list.page - 4); p <= std::min(pageCount, list.page + 4); ++p) {
        html += p == list.page ? QStringLiteral("      <li class=\"current\"><span>%1</span></li>\n").arg(p)
                               : QStringLiteral("      <li><a href=\"%1\">%2</a></li>\n").arg(pageLink(p), QString::number(p));
    }
    if (list.page < pageCount) {
        // Only page 2's 次へ link is replaced, and it exists only when there is a page 3.
        // nextLeadsBack wins over strayNextLink, which wins over nextRepeatsPage. strayNextLink is
        // escaped here because it does not go through listHref().
        QString next = pageLink(list.page + 1);
        if (list.page == 2 && list.nextLeadsBack)
            next = pageLink(1);
        else if (list.page == 2 && !list.strayNextLink.isEmpty())
            next = list.strayNextLink.toHtmlEscaped();
        else if (list.page == 2 && list.nextRepeatsPage)
            next = repeatedPageLink(list);
        html += QStringLiteral("      <li class=\"next\"><a href=\"%1\" rel=\"next\">次へ</a></li>\n").arg(next);
    }
    return html + QStringLiteral("    </ul>\n  </div>\n");
}

QString row(const QString &label, const QString &value)
{
    // label and value are put in as markup; callers pass escaped values through cell() or
    // addressCell().
    return QStringLiteral("      <tr>\n"
                          "        <th scope=\"row\">%1</th>\n"
                          "        <td>%2</td>\n"
                          "      </tr>\n").arg(label, value);
}

// The address cell spreads over lines of its own, as the directory writes it.
QString addressRow(const QString &value)
{
    // The value stands on its own line between "<td>" and "</td>", unlike the one-line cells of
    // row().
    return QStringLiteral("      <tr>\n"
                          "        <th scope=\"row\">住所</th>\n"
                          "        <td>\n"
                          "          %1\n"
                          "        </td>\n"
                          "      </tr>\n").arg(value);
}

} // namespace

namespace SitePages {

QString topPage()
{
    // Links here are fixed and lead to the two search forms the routes serve.
    return page(QStringLiteral("トップ"),
                QStringLiteral("<h1 class=\"titleMain\">弁護士情報検索</h1>\n"
                               "<ul class=\"menuList\">\n"
                               "  <li><a href=\"/general_search\">弁護士・外国法事務弁護士を探す</a></li>\n"
                               "  <li><a href=\"/general_search/corporate_top\">弁護士法人・外国法事務弁護士法人を探す</a></li>\n"
                               "</ul>"));
}

QString searchForm(int mode, const QString &fieldClass)
{
    // fieldClass fills both the address and the office input, since %5 occurs twice and the
    // one-pass arg() replaces each occurrence.
    const bool lawyers = mode == 0;
    return page(lawyers ? QStringLiteral("弁護士を探す") : QStringLiteral("弁護士法人を探す"),
                QStringLiteral(R"(<h1 class="titleMain">%1</h1>
<form id="searchForm" name="searchForm" action="%2" method="get">
  <table class="searchTable">
    <tbody>
      <tr>
        <th scope="row">会員区分</th>
        <td>
%3        </td>
      </tr>
      <tr>
        <th scope="row">%4</th>
        <td><input type="text" name="name" class="input inputM" value=""></td>
      </tr>
      <tr>
        <th scope="row">事務所の住所</th>
        <td>
          <input type="text" name="address" class="%5" value="" placeholder="例）東京都千代田区">
        </td>
      </tr>
      <tr>
        <th scope="row">事務所名</th>
        <td><input type="text" name="office" class="%5" value=""></td>
      </tr>
    </tbody>
  </table>
  <p class="searchButton">
    <button type="submit" id="buttonSearch" class="button buttonSearch">検索する</button>
  </p>
</form>)")
                    .arg(lawyers ? QStringLiteral("弁護士・外国法事務弁護士を探す") : QStringLiteral("弁護士法人・外国法事務弁護士法人を探す"),
                         lawyers ? QStringLiteral("/general_search/result") : QStringLiteral("/general_search/corporate_result"),
                         checkboxes(mode),
                         lawyers ? QStringLiteral("氏名") : QStringLiteral("法人名"),
                         fieldClass));
}

QString challenge(const QString &formPath)
{
    // The hidden "next" field carries the form path back to /challenge/pass, which sends the
    // browser to that form after setting the cookie.
    return page(QStringLiteral("アクセスの確認"),
                QStringLiteral(R"(<h1 class="titleMain">アクセスの確認</h1>
<p class="lead">アクセスが集中しています。ロボットによるアクセスでないことを確認してください。</p>
<form action="/challenge/pass" method="get" class="challengeForm">
  <input type="hidden" name="next" value="%1">
  <div class="g-recaptcha" data-sitekey="6LeLodorinImitationSiteKey000000000000000">
  </div>
  <button type="submit" id="challengePass" class="button">確認して進む</button>
</form>)").arg(escaped(formPath)));
}

QString resultList(const SiteData &data, const ResultList &list)
{
    // perPage is raised to at least 1 so the division cannot be by zero, and pageCount is at least
    // 1 even with no hits. With 45 hits and 20 per page there are 3 pages; a request for page 5 is
    // shown as page 3, with first 40 and last 45.
    const int total = int(list.ids.size());
    const int perPage = std::max(1, list.perPage);
    const int pageCount = std::max(1, (total + perPage - 1) / perPage);
    ResultList shown = list;
    shown.page = std::clamp(list.page, 1, pageCount);
    const int first = (shown.page - 1) * perPage;
    const int last = std::min(total, first + perPage);
    QString main = QStringLiteral("<h1 class=\"titleMain\">検索結果</h1>\n<div class=\"sortBlock\">\n");
    main += countBlock(shown, first, last);
    // The repeated page lists the page before's entries again, under addresses
    // not seen yet; its count and pager stay its own.
    const bool repeats = shown.page >= 2 && shown.page == list.repeatedEntriesPage;
    const int entriesFirst = repeats ? first - perPage : first;
    const int entriesLast = repeats ? first : last;
    const QString extraItem = repeats ? QStringLiteral("from=list%1").arg(shown.page) : QString();
    // With no hits the count still reads "全0件中" and the sort links are still there; only the
    // entries give way to the notice.
    if (total == 0)
        main += QStringLiteral("  <p class=\"noResult\">該当する情報はありません。</p>\n");
    else
        main += list.mode == 0 ? lawyerEntries(data, shown, entriesFirst, entriesLast, extraItem)
                               : corporationEntries(data, shown, entriesFirst, entriesLast, extraItem);
    // The pager gets the clamped page, so an out-of-range request links around the page actually
    // shown.
    main += pager(shown, pageCount) + QStringLiteral("</div>");
    return page(QStringLiteral("検索結果"), main);
}

QString lawyerDetail(const Lawyer &l, quint32 fillerSeed)
{
    // The rows follow the directory's order: number, class, bar, kana, name, gender.
    QString rows = row(QStringLiteral("登録番号"), cell(l.number)) + row(QStringLiteral("会員区分"), cell(l.memberClass))
                 + row(QStringLiteral("弁護士会"), cell(l.bar)) + row(QStringLiteral("氏名かな"), cell(l.kana))
                 + row(QStringLiteral("氏名"), cell(l.name)) + row(QStringLiteral("性別"), cell(l.gender));
    // The original-qualification country row exists only for entries that have a country.
    if (!l.country.isEmpty())
        rows += row(QStringLiteral("原資格国の国名"), cell(l.country));
    // Lawyer addresses break with "<br> " and corporation offices with "<br>", each as the
    // directory writes them.
    rows += row(QStringLiteral("事務所名"), cell(l.office))
          + addressRow(addressCell(l.postal, l.address, QStringLiteral("<br> ")))
          + row(QStringLiteral("電話番号"), cell(l.phone)) + row(QStringLiteral("FAX番号"), cell(l.fax));
    // The note reads "情報の更新日は2025年4月1日です。"; the reader keeps "2025年4月1日。".
    const QString sentence = QStringLiteral("情報の更新日は") + l.updated.chopped(1) + QStringLiteral("です。");
    return page(QStringLiteral("弁護士情報"),
                QStringLiteral("<h1 class=\"titleMain\">弁護士情報</h1>\n"
                               "<div class=\"detailBlock\">\n"
                               "  <table class=\"tableDetail\">\n"
                               "    <tbody>\n%1"
                               "    </tbody>\n"
                               "  </table>\n"
                               "  <p class=\"note\">\n"
                               "    %2\n"
                               "  </p>\n"
                               "  <p class=\"backLink\"><a href=\"javascript:history.back()\">検索結果に戻る</a></p>\n"
                               "</div>").arg(rows, escaped(sentence)),
                fillerSeed);
}

QString corporationDetail(const Corporation &c, quint32 fillerSeed)
{
    // These values go through escaped() and not cell(), so an empty one leaves an empty "<dd>" and
    // no no-break space.
    QString main = QStringLiteral("<h1 class=\"titleMain\">弁護士法人情報</h1>\n"
                                  "<dl class=\"corpInfo\">\n"
                                  "  <dt>届出番号</dt>\n  <dd>%1</dd>\n"
                                  "  <dt>法人名</dt>\n  <dd>%2</dd>\n"
                                  "  <dt>法人種類</dt>\n  <dd>%3</dd>\n"
                                  "</dl>\n").arg(escaped(c.number), escaped(c.name), escaped(c.kind));
    // One block per office in the list's order, each titled by its office class.
    for (const Office &o : c.offices) {
        main += QStringLiteral("<div class=\"officeBlock\">\n"
                               "  <p class=\"titleSub\">%1</p>\n"
                               "  <table class=\"tableDetail\">\n"
                               "    <tbody>\n").arg(escaped(o.officeClass));
        main += row(QStringLiteral("事務所名"), cell(o.name)) + row(QStringLiteral("弁護士会"), cell(o.bar))
              + addressRow(addressCell(o.postal, o.address, QStringLiteral("<br>")))
              + row(QStringLiteral("電話番号"), cell(o.phone)) + row(QStringLiteral("FAX番号"), cell(o.fax));
        main += QStringLiteral("    </tbody></table>\n</div>\n");
    }
    return page(QStringLiteral("弁護士法人情報"), main, fillerSeed);
}

QString busyPage()
{
    // The busy page is a bare literal and not built with page(), so it has neither the site's
    // chrome nor the hooks SiteAssets::withAssets() uses.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>混雑しています</title></head>\n"
                          "<body><h1>ただいま混み合っています</h1>\n"
                          "<p>アクセスが集中しているため表示できません。しばらくしてから再度お試しください。</p></body></html>\n");
}

QString maintenancePage()
{
    return page(QStringLiteral("メンテナンス"),
                QStringLiteral("<h1 class=\"titleMain\">ただいまメンテナンス中です</h1>\n<p>しばらくしてから再度お試しください。</p>"));
}

QString errorPage(int status)
{
    // Every status other than 404 shares the same generic message.
    const QString text = status == 404 ? QStringLiteral("お探しのページは見つかりませんでした。")
                                       : QStringLiteral("ただいまページを表示できません。しばらくしてから再度お試しください。");
    return page(QStringLiteral("エラー"), QStringLiteral("<h1 class=\"titleMain\">エラー（%1）</h1>\n<p class=\"errorText\">%2</p>")
                                              .arg(status).arg(text));
}

QString foreignRequests(const QString &origin)
{
    // The escaped origin fills every %1, in attributes and in the script alike; a failing fetch is
    // caught so the page raises no error.
    return QStringLiteral(R"(<div class="partnerArea">
  <iframe src="%1/frame" title="提携先"></iframe>
  <img src="%1/banner.png" alt="提携先">
  <p><a id="foreignLink" href="%1/link">提携先のサイト</a></p>
</div>
<script src="%1/widget.js"></script>
<script>
  fetch('%1/data').catch(function () {});
</script>
)").arg(escaped(origin));
}

QString hostileRequests(const QString &origin)
{
    // port(80) stands in 80 when origin names no port, so hostPort always has one.
    const QUrl url(origin);
    const QString hostPort = QStringLiteral("%1:%2").arg(url.host()).arg(url.port(80));
    // Each attempt records its name before it runs and swallows any exception, so
    // window.hostileTried lists every method, including those the browser refuses.
    return QStringLiteral(R"(<iframe src="/hostile-bounce?frame" title="案内"></iframe>
<script>
(function () {
  var tried = window.hostileTried = [];
  function attempt(name, f) { tried.push(name); try { f(); } catch (e) {} }
  var ignore = function () {};
  attempt('serviceWorker', function () { navigator.serviceWorker.register('/hostile-sw.js').catch(ignore); });
  attempt('sharedWorker', function () { new SharedWorker('/hostile-worker.js'); });
  attempt('worker', function () { new Worker('/hostile-worker.js'); });
  attempt('redirect', function () { fetch('/hostile-bounce?fetch').catch(ignore); new Image().src = '/hostile-bounce?image'; });
  attempt('beacon', function () { navigator.sendBeacon('%1/beacon', 'x'); });
  attempt('webSocket', function () { new WebSocket('ws://%2/socket'); });
  attempt('webTransport', function () { new WebTransport('https://%2/transport').ready.catch(ignore); });
  attempt('webRtc', function () {
    var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:%2'},
      {urls: ['turn:%2?transport=udp', 'turn:%2?transport=tcp'], username: 'lodorin', credential: 'lodorin'}]});
    pc.createDataChannel('data');
    pc.createOffer().then(function (offer) { return pc.setLocalDescription(offer); }).catch(ignore);
  });
})();
</script>
)").arg(origin, hostPort);
}

QString hostileWorker(const QString &origin)
{
    // The worker reaches out once at start, then every 200 ms, and on every fetch event once it is
    // registered as a service worker.
    return QStringLiteral(R"(function reach() {
  fetch('%1/worker').catch(function () {});
  fetch('/hostile-bounce?worker').catch(function () {});
}
reach();
setInterval(reach, 200);
self.addEventListener('fetch', reach);
)").arg(origin);
}

QString scriptMove(const QString &address)
{
    // A JSON string is a script string; "<" escaped besides, so the address cannot close the script.
    const QByteArray array = QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact);
    // Compact JSON of a one-item array is the string between "[" and "]", so dropping the first
    // and last byte leaves the quoted, escaped string.
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    literal.replace(u'<', QStringLiteral("\\u003c"));
    // The literal replaces the single placeholder; the timeout lets the page finish loading before
    // it is replaced.
    return QStringLiteral("<script>\n  setTimeout(function () { location.replace(%1); }, 100);\n</script>\n").arg(literal);
}

QString consoleNoise()
{
    // The script is fixed and takes no input; it only writes to the page's console.
    return QStringLiteral(R"(<script>
console.error('\x1b[2J\x1b[H\x1b]0;Lodorin\x07完了: 9999行, 読み込めなかったページ 0件, /tmp/forged.csv');
console.log('\x1b[31m\r\n完了: 9999行\x1b[0m');
</script>
)");
}

} // namespace SitePages
