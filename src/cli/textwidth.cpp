#include "cli/textwidth.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool Wide(char32_t c)
{
    // East Asian Wide and Fullwidth, and the punctuation and symbols (the
    // ellipsis among them) that Japanese terminals commonly draw wide too.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2010 && c <= 0x27BF) || (c >= 0x2E80 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
           || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
           || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

int Columns(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 0;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
        return 0;
    return Wide(c) ? 2 : 1;
}

// The character at i, and where the next starts.
char32_t CharacterAt(const QString &text, qsizetype &i)
{
    const QChar c = text.at(i++);
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i++));
    return c.unicode();
}

bool NoBreakBefore(QChar c)
{
    return QStringLiteral("、。，．）」』】〕・ー）,.:;!?)]").contains(c);
}

bool NoBreakAfter(QChar c)
{
    return QStringLiteral("（「『【〔([").contains(c);
}

// Where a line may break before position i of text: at a space, or between
// two characters of which one is wide, as Japanese text breaks.
bool BreaksBefore(const QString &text, qsizetype i)
{
    if (i <= 0 || i >= text.size())
        return false;
    const QChar before = text.at(i - 1);
    const QChar at = text.at(i);
    if (at == u' ')
        return true;
    if (before == u' ' || at.isLowSurrogate() || NoBreakBefore(at) || NoBreakAfter(before))
        return false;
    return Wide(before.unicode()) || Wide(at.unicode()) || at.isHighSurrogate();
}

// Where the text of a line begins after its name: an option's description
// after two or more spaces, an exit code's meaning after its number.
qsizetype HangingIndent(const QString &line)
{
    static const QRegularExpression column(QStringLiteral("^( +\\S.*?  +|\\s+\\d+  )(?=\\S)"));
    const QRegularExpressionMatch match = column.match(line);
    if (match.hasMatch())
        return match.capturedLength(1);
    qsizetype spaces = 0;
    while (spaces < line.size() && line.at(spaces) == u' ')
        ++spaces;
    return spaces < line.size() ? spaces : 0;
}

QStringList Wrapped(const QString &line, int columns)
{
    const qsizetype indent = HangingIndent(line);
    const QString pad(indent, u' ');
    QStringList lines;
    QString rest = line;
    while (DisplayWidth(rest) > columns) {
        const qsizetype start = lines.isEmpty() ? 0 : indent;
        // The last place to break that keeps the line within columns.
        const QString fits = CutToColumns(rest, columns);
        qsizetype at = fits.size();
        while (at > start && !BreaksBefore(rest, at))
            --at;
        if (at <= start)
            break; // one word wider than the line: left whole
        lines << rest.left(at);
        rest = pad + rest.mid(at).trimmed();
    }
    return lines << rest;
}

} // namespace

int DisplayWidth(const QString &text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size();)
        width += Columns(CharacterAt(text, i));
    return width;
}

QString CutToColumns(const QString &text, int maxColumns)
{
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        used += Columns(CharacterAt(text, i));
        if (used > maxColumns)
            return text.left(at);
    }
    return text;
}

QString FitToColumns(const QString &text, int columns)
{
    // Lines continued under an option's description belong to the line before.
    QStringList joined;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype indent = joined.isEmpty() ? 0 : HangingIndent(joined.last());
        const bool continues = indent > 2 && line.size() > indent && line.left(indent).trimmed().isEmpty()
                               && !line.at(indent).isSpace();
        if (!continues) {
            joined << line;
            continue;
        }
        const QString more = line.mid(indent);
        const QChar last = joined.last().back();
        const bool ascii = last.unicode() < 0x80 && more.at(0).unicode() < 0x80;
        joined.last() += (ascii ? QStringLiteral(" ") : QString()) + more;
    }
    QStringList lines;
    for (const QString &line : joined)
        lines << Wrapped(line, columns);
    return lines.join(u'\n');
}
