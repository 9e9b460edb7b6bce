/*
 * Standalone helpers that share no state: the search form address for a mode, the sort suffix for
 * a result address, origin and detail-address comparison, Retry-After parsing, a key that
 * identifies a result page, the access-check test, and the scripts that tick a class, write the
 * area and submit.
 */
#include "driving/directorypages.h"

#include "extraction/texthelpers.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

QUrl SearchFormUrl(const QUrl &origin, CsvMode mode)
{
    const QString path = mode == CsvMode::Lawyer ? QStringLiteral("/general_search")
                                                 : QStringLiteral("/general_search/corporate_top");
    return origin.resolved(QUrl(path));
}

QString SortSuffix(int sortIndex)
{
    static const char *const suffixes[] = {
        "",
        "&sort=number&direction=desc",
        "&sort=name&direction=asc",
        "&sort=name&direction=desc",
        "&sort=bar&direction=asc",
        "&sort=bar&direction=desc",
    };
    // Index 0 and any index outside the table add nothing; for example, 2 gives
    // "&sort=name&direction=asc".
    return sortIndex > 0 && sortIndex < int(std::size(suffixes)) ? QString::fromLatin1(suffixes[sortIndex]) : QString();
}

bool SameOrigin(const QUrl &url, const QUrl &origin)
{
    const QString scheme = url.scheme();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return (scheme == u"http" || scheme == u"https") && scheme == origin.scheme() && url.host() == origin.host()
           && url.port(defaultPort) == origin.port(defaultPort);
}

bool SameDetailAddress(const QUrl &shown, const QUrl &requested)
{
    const auto key = [](const QUrl &url) {
        // Both addresses are compared in one fully encoded form, without a fragment or a closing
        // slash.
        return url.adjusted(QUrl::RemoveFragment | QUrl::StripTrailingSlash).toString(QUrl::FullyEncoded);
    };
    return key(shown) == key(requested);
}

std::optional<qint64> RetryAfterMs(const QString &value, const QDateTime &now)
{
    const QString text = value.trimmed();
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    // Negative seconds give no value; "120" gives 120000 ms.
    if (number)
        return seconds >= 0 ? std::optional<qint64>(seconds * 1000) : std::nullopt;
    // "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever the user's language.
    QDateTime at = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    // The date is parsed without a zone and then marked UTC, because the header's time is GMT.
    at.setTimeSpec(Qt::UTC);
    // A date already past gives a wait of 0, never a negative one.
    return std::max<qint64>(0, now.msecsTo(at));
}

QStringList ResultPageKey(const QUrl &address)
{
    QStringList items = address.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
    // For example, "?b=2&a=1" and "?a=1&page=1&b=2" give the same key once "page=1" is added and
    // the items are sorted.
    if (!std::any_of(items.begin(), items.end(), [](const QString &item) { return item.startsWith(u"page="); }))
        items.append(QStringLiteral("page=1"));
    items.sort();
    // The address without its query comes first, so pages on different paths never share a key.
    items.prepend(address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
    return items;
}

bool IsChallengePage(const QStringList &lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return Trim(line).startsWith(QStringLiteral("<div ")) && LineContains(line, QStringLiteral("g-recaptcha\""));
    });
}

// The search form opens with the first class ticked: another class unticks it first.
QStringList SearchFormScripts(int entry, const QString &area)
{
    QStringList scripts;
    // Entry 0 is ticked when the form opens; any other entry clicks label 0 to untick it, then its
    // own label.
    if (entry != 0) {
        scripts << QStringLiteral("document.getElementsByClassName('checkboxLabel')[0].click()")
                << QStringLiteral("document.getElementsByClassName('checkboxLabel')[%1].click()").arg(entry);
    }
    scripts << SearchFieldScript(area) << QStringLiteral("document.getElementById('buttonSearch').click()");
    return scripts;
}

QString SearchFieldScript(const QString &area)
{
    // A JavaScript string literal that holds the area text and nothing else.
    QString literal;
    for (const QChar c : area) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'\'' || u == u'"')
            literal += QLatin1Char('\\') + c;
        else if (u < 0x20 || u == u'<' || u == 0x2028 || u == 0x2029)
            literal += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            literal += c;
    }
    return QStringLiteral("document.getElementsByClassName('input inputL')[0].value='") + literal + QLatin1Char('\'');
}
