/*
 * Builds three seeded pieces of filler HTML: an inline head script made of generated functions, a
 * global menu followed by a breadcrumb, and a list of footer links. A single QRandomGenerator
 * draws the three counts in that order, so one seed always yields the same pieces.
 */
#include "pagefiller.h"

#include <QRandomGenerator>

namespace PageFiller {

Pieces make(quint32 seed)
{
    QRandomGenerator random(seed);
    Pieces pieces;
    // An inline script of a few kilobytes, as analytics and menu code make it.
    pieces.headScript = QStringLiteral("<script>\n");
    // QRandomGenerator::bounded(80) returns 0 to 79, giving 45 to 124 functions.
    const int functions = 45 + random.bounded(80);
    for (int f = 0; f < functions; ++f) {
        // Every %1 in the template is replaced by the same function number.
        pieces.headScript +=
            QStringLiteral("  function menu%1(e) {\n    var items = document.querySelectorAll(\".menu%1 li\");\n"
                           "    for (var i = 0; i < items.length; i++) { items[i].classList.toggle(\"open\", i === e); }\n"
                           "    return \"メニュー%1\" + (e > 0 ? \" &raquo; \" : \"\");\n  }\n")
                .arg(f);
    }
    pieces.headScript += QStringLiteral("</script>\n");

    pieces.menu = QStringLiteral("<ul class=\"globalMenu\">\n");
    // From 50 to 159 menu items.
    const int items = 50 + random.bounded(110);
    for (int k = 0; k < items; ++k) {
        pieces.menu += QStringLiteral("<li class=\"menuItem\"><a href=\"/guide/page%1.html\" title=\"ご案内%1\">ご案内 %1 &gt; 詳しく見る</a></li>\n")
                           .arg(k);
    }
    pieces.menu += QStringLiteral("</ul>\n<div class=\"breadcrumb\"><a href=\"/\">トップ</a> &gt; <a href=\"/general_search\">検索</a> &gt; 詳細</div>\n");

    pieces.footerLinks = QStringLiteral("<ul class=\"footerMenu\">\n");
    // From 20 to 79 footer links.
    const int links = 20 + random.bounded(60);
    for (int k = 0; k < links; ++k)
        pieces.footerLinks += QStringLiteral("<li><a href=\"/about/item%1.html\">サイトのご利用について %1</a></li>\n").arg(k);
    pieces.footerLinks += QStringLiteral("</ul>\n");
    return pieces;
}

} // namespace PageFiller
