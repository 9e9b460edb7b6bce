#include "extraction/resultlist.h"

#include "extraction/texthelpers.h"

#include <optional>

namespace {

// A signed decimal integer and nothing else; anything else counts as 0.
int PlainInteger(const QString &text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        start = 1;
    if (start == text.size())
        return 0;
    for (qsizetype k = start; k < text.size(); ++k) {
        if (text.at(k) < u'0' || text.at(k) > u'9')
            return 0;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// The hit count of the block whose div line is at i.
int ReadHitCount(const QStringList &lines, int i)
{
    QString count = Trim(lines.at(i + 2));
    if (!count.contains(QStringLiteral("件中")))
        count = Trim(lines.at(i + 3));
    count = StringReplace(count, QStringLiteral("全"), QString());
    count = StringReplace(count, QStringLiteral("件中"), QString());
    return PlainInteger(Trim(count));
}

// The detail address on a line: from the first "http" up to the next double quote.
std::optional<QString> ReadDetailAddress(const QString &line)
{
    const QString text = Trim(line);
    const qsizetype start = text.indexOf(QStringLiteral("http"));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(QChar(u'"'), start);
    if (end < 0)
        return std::nullopt;
    return StringReplace(text.mid(start, end - start), QStringLiteral("&amp;"), QStringLiteral("&"));
}

struct Anchor
{
    QString href;
    bool relNext = false;
    QString text;
};

// Reads the attributes of a start tag's inside (after the tag name) into anchor.
void ReadAnchorAttributes(QStringView inside, Anchor &anchor)
{
    qsizetype pos = 0;
    const qsizetype size = inside.size();
    while (pos < size) {
        while (pos < size && (IsBlank(inside.at(pos)) || inside.at(pos) == u'/'))
            ++pos;
        const qsizetype nameStart = pos;
        while (pos < size && !IsBlank(inside.at(pos)) && inside.at(pos) != u'=' && inside.at(pos) != u'/')
            ++pos;
        const QStringView name = inside.mid(nameStart, pos - nameStart);
        while (pos < size && IsBlank(inside.at(pos)))
            ++pos;
        QStringView value;
        if (pos < size && inside.at(pos) == u'=') {
            ++pos;
            while (pos < size && IsBlank(inside.at(pos)))
                ++pos;
            if (pos < size && (inside.at(pos) == u'"' || inside.at(pos) == u'\'')) {
                const QChar quote = inside.at(pos);
                qsizetype end = inside.indexOf(quote, pos + 1);
                if (end < 0)
                    end = size;
                value = inside.mid(pos + 1, end - pos - 1);
                pos = end + 1;
            } else {
                const qsizetype valueStart = pos;
                while (pos < size && !IsBlank(inside.at(pos)))
                    ++pos;
                value = inside.mid(valueStart, pos - valueStart);
            }
        }
        if (name.compare(u"href", Qt::CaseInsensitive) == 0) {
            anchor.href = value.toString();
        } else if (name.compare(u"rel", Qt::CaseInsensitive) == 0) {
            const QStringList tokens = value.toString().simplified().split(u' ');
            anchor.relNext = anchor.relNext || tokens.contains(QStringLiteral("next"), Qt::CaseInsensitive);
        }
    }
}

// The anchor whose start tag begins at open; its end is set to where the search goes on.
std::optional<Anchor> ReadAnchor(const QString &markup, qsizetype open, qsizetype &end)
{
    // The tag ends at the first right angle bracket outside quoted attribute values.
    QChar quote;
    qsizetype close = open + 2;
    for (; close < markup.size(); ++close) {
        const QChar c = markup.at(close);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            break;
        }
    }
    end = close + 1;
    if (close >= markup.size())
        return std::nullopt;
    Anchor anchor;
    ReadAnchorAttributes(QStringView(markup).mid(open + 2, close - open - 2), anchor);
    // The text ends at the closing tag, looked for only up to the next anchor so
    // that a page full of unclosed anchors is still read in one pass.
    qsizetype nextOpen = markup.indexOf(QStringLiteral("<a"), end, Qt::CaseInsensitive);
    if (nextOpen < 0)
        nextOpen = markup.size();
    const QStringView rest = QStringView(markup).mid(end, nextOpen - end);
    const qsizetype closingTag = rest.indexOf(u"</a", 0, Qt::CaseInsensitive);
    if (closingTag >= 0)
        anchor.text = Trim(StripTags(rest.left(closingTag).toString()));
    return anchor;
}

bool IsFollowingPage(const QUrl &link, const QUrl &pageAddress)
{
    const QString scheme = link.scheme();
    return link.isValid() && (scheme == u"http" || scheme == u"https")
           && link.adjusted(QUrl::RemoveFragment) != pageAddress.adjusted(QUrl::RemoveFragment);
}

// The link to the following result page: an anchor with rel="next" or the text 次へ.
// A link back to this page, or to no web page, leads nowhere and is passed over.
QUrl ReadNextPage(const QString &markup, const QUrl &pageAddress)
{
    qsizetype pos = 0;
    while ((pos = markup.indexOf(QStringLiteral("<a"), pos, Qt::CaseInsensitive)) >= 0) {
        const qsizetype after = pos + 2;
        if (after < markup.size() && !IsBlank(markup.at(after)) && markup.at(after) != u'>') {
            pos = after;
            continue;
        }
        qsizetype end = 0;
        const std::optional<Anchor> anchor = ReadAnchor(markup, pos, end);
        pos = end;
        if (!anchor || anchor->href.isEmpty())
            continue;
        if (!anchor->relNext && anchor->text != u"次へ")
            continue;
        const QString href = StringReplace(anchor->href, QStringLiteral("&amp;"), QStringLiteral("&"));
        const QUrl link = pageAddress.resolved(QUrl(href));
        if (IsFollowingPage(link, pageAddress))
            return link;
    }
    return QUrl();
}

} // namespace

ResultPage ReadResultPage(const QStringList &lines, int knownHitCount, const QUrl &pageAddress)
{
    ResultPage page;
    page.hitCount = knownHitCount;
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (LineStartsWith(line, QStringLiteral("<di"))) {
            if (LineContains(line, QStringLiteral("sortBlockHeaderLead")) && i + 3 < n && page.hitCount == 0)
                page.hitCount = ReadHitCount(lines, i);
        } else if ((LineStartsWith(line, QStringLiteral("<p ")) && LineContains(line, QStringLiteral("fontExLaw")))
                   || (LineStartsWith(line, QStringLiteral("<td")) && LineContains(line, QStringLiteral("fontExCorp")))) {
            if (i + 1 < n) {
                if (const std::optional<QString> address = ReadDetailAddress(lines.at(i + 1)))
                    page.detailAddresses.append(*address);
            }
        }
    }
    page.nextPage = ReadNextPage(lines.join(u'\n'), pageAddress);
    return page;
}
