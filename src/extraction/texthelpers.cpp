/*
 * Implements the marker-based text operations the page readers use. They decode the script's
 * percent-escaped result, split text into lines while keeping quoted runs whole, trim blanks,
 * strip tags, and gather a labelled value from the lines after its label. Trimmed is shared by
 * Trim and LineStartsWith, and StringReplace underlies CollectValue, FinishValue and SplitPostal.
 * No function keeps state between calls.
 */
#include "extraction/texthelpers.h"

#include <algorithm>

namespace {

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The part of text that Trim keeps, as a view.
QStringView Trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text.at(start)))
        ++start;
    while (end > start && IsBlank(text.at(end - 1)))
        --end;
    return QStringView(text).mid(start, end - start);
}

} // namespace

bool IsBlank(QChar c)
{
    // Every unit up to U+0020 counts as blank, so tab, CR and LF are trimmed along with the space,
    // while U+00A0 is not.
    return c.unicode() <= 0x20;
}

std::optional<QString> DecodeScriptResult(const QString &json)
{
    // A unit gives at most three bytes (a surrogate pair four for its two units).
    QByteArray bytes(json.size() * 3, Qt::Uninitialized);
    char *out = bytes.data();
    const char16_t *in = reinterpret_cast<const char16_t *>(json.utf16());
    const qsizetype size = json.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c == u'%') {
            // A doubled percent sign yields one literal percent sign, so "50%%" decodes to "50%".
            if (i + 1 < size && in[i + 1] == u'%') {
                *out++ = '%';
                ++i;
                continue;
            }
            const int high = i + 1 < size ? HexValue(in[i + 1]) : -1;
            const int low = i + 2 < size ? HexValue(in[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            *out++ = char(high * 16 + low);
            i += 2;
        } else if (c < 0x80) {
            *out++ = char(c);
        } else {
            // Unescaped non-ASCII units are written as their own UTF-8, so the final fromUtf8
            // reads escaped and literal text alike. A valid surrogate pair is encoded together and
            // its low unit is skipped.
            const bool pair = QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]);
            const QByteArray utf8 = QStringView(in + i, pair ? 2 : 1).toUtf8();
            out = std::copy(utf8.cbegin(), utf8.cend(), out);
            i += pair ? 1 : 0;
        }
    }
    bytes.truncate(out - bytes.constData());
    return QString::fromUtf8(bytes);
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const QChar quote(u'"');
    const QChar lineFeed(u'\n');
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        // A quote starts a quoted run only at the start of a line; a quote further in stays
        // ordinary text.
        if (text.at(pos) == quote) {
            // A quoted run: pairs of quotes stand for one, and it may span line feeds.
            QString line;
            ++pos;
            while (pos < size) {
                const qsizetype next = text.indexOf(quote, pos);
                if (next < 0) {
                    line.append(QStringView(text).mid(pos));
                    pos = size;
                    break;
                }
                line.append(QStringView(text).mid(pos, next - pos));
                if (next + 1 < size && text.at(next + 1) == quote) {
                    line.append(quote);
                    pos = next + 2;
                } else {
                    // Text after the closing quote that is not a line feed starts a line of its
                    // own, so "ab"cd gives the lines ab and cd.
                    pos = next + 1;
                    break;
                }
            }
            lines.append(line);
        } else {
            qsizetype end = text.indexOf(lineFeed, pos);
            if (end < 0)
                end = size;
            lines.append(text.mid(pos, end - pos));
            pos = end;
        }
        // Only one line feed is taken per line. Two in a row give an empty line, a final line feed
        // adds an empty last line, and empty text gives no lines.
        if (pos < size && text.at(pos) == lineFeed) {
            ++pos;
            if (pos == size)
                lines.append(QString());
        }
    }
    return lines;
}

QString Trim(const QString &text)
{
    const QStringView kept = Trimmed(text);
    return kept.size() == text.size() ? text : kept.toString();
}

QString SpaceControls(const QString &text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString result = text;
    std::replace_if(result.begin(), result.end(), isControl, QChar(u' '));
    return result;
}

bool LineStartsWith(const QString &line, const QString &marker)
{
    // Leading blanks are skipped but case must match, so "  <th>" starts with "<th" while "<TH>"
    // does not.
    return Trimmed(line).startsWith(marker, Qt::CaseSensitive);
}

bool LineContains(const QString &line, const QString &marker)
{
    return line.contains(marker, Qt::CaseSensitive);
}

QString StripTags(const QString &text)
{
    // The pattern <([^>]+)>: a left angle bracket, at least one character that
    // is not a right angle bracket, then the right angle bracket.
    const QChar open(u'<');
    const QChar close(u'>');
    QString result;
    qsizetype copied = 0;
    qsizetype pos = text.indexOf(open);
    while (pos >= 0) {
        const qsizetype end = text.indexOf(close, pos + 1);
        if (end < 0)
            break;
        // An empty "<>" does not match the pattern and is kept. For example, "a<b>c<>d" gives
        // "ac<>d".
        if (end == pos + 1) {
            pos = text.indexOf(open, pos + 1);
            continue;
        }
        result.append(QStringView(text).mid(copied, pos - copied));
        copied = end + 1;
        pos = text.indexOf(open, copied);
    }
    if (copied == 0)
        return text;
    result.append(QStringView(text).mid(copied));
    return result;
}

QString LineText(const QString &line)
{
    return StripTags(Trim(line));
}

QString StringReplace(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    QString result = text;
    return result.replace(oldText, newText, Qt::CaseInsensitive);
}

QString CollectValue(const QStringList &lines, int labelIndex, ValueVariant variant)
{
    QString value;
    const qsizetype n = lines.size();
    // Up to four lines after the label are read, and reading stops at a header cell or at a line
    // starting with "</t". The pieces are joined with nothing between them.
    for (int j = 1; j <= 4; ++j) {
        const qsizetype k = qsizetype(labelIndex) + j;
        // The page's last line is never read as a value line.
        if (k >= n - 1)
            break;
        const QString &line = lines.at(k);
        if (LineStartsWith(line, QStringLiteral("<th")) || LineStartsWith(line, QStringLiteral("</t")))
            break;
        QString piece;
        // The lawyer variant turns only "<br> " with its space into a space and trims again. The
        // corporation variant turns every "<br>" into a space and does not trim again.
        if (variant == ValueVariant::Lawyer)
            piece = StripTags(Trim(StringReplace(Trim(line), QStringLiteral("<br> "), QStringLiteral(" "))));
        else
            piece = StripTags(StringReplace(Trim(line), QStringLiteral("<br>"), QStringLiteral(" ")));
        value.append(piece);
    }
    return value;
}

QString FinishValue(const QString &value)
{
    QString result = StringReplace(value, QStringLiteral("&nbsp;"), QStringLiteral(" "));
    result = StringReplace(result, QStringLiteral("&amp;"), QStringLiteral("&"));
    // This is a single pass, so three spaces become two and four spaces also become two.
    return StringReplace(result, QStringLiteral("  "), QStringLiteral(" "));
}

PostalSplit SplitPostal(const QString &address)
{
    const QChar postalMark(u'〒');
    PostalSplit result;
    // Joining "〒 " first makes the mark and the code one word, so the code runs from the mark up
    // to the next space.
    result.rest = StringReplace(address, QStringLiteral("〒 "), QString(postalMark));
    const qsizetype mark = result.rest.indexOf(postalMark);
    if (mark < 0)
        return result;
    const qsizetype space = result.rest.indexOf(QChar(u' '), mark + 1);
    if (space < 0)
        return result;
    result.split = true;
    // For example, "〒123-4567 東京都…" gives the code "〒123-4567" and the rest "東京都…", with the
    // separating space removed.
    result.postalCode = result.rest.mid(mark, space - mark);
    result.rest.remove(mark, space - mark + 1);
    return result;
}

QString CutAtQuery(const QString &address)
{
    const qsizetype question = address.indexOf(QChar(u'?'));
    return question < 0 ? address : address.left(question);
}
