/*
 * Fills, recognises and splits file names that carry a YYYY-MM-DD date in place of the {date}
 * placeholder. fills turns the pattern into an anchored expression: the first placeholder captures
 * a date and every later one must repeat it. split looks for real dates only in the name after the
 * last slash and keeps the last one.
 */
#include "run/datedname.h"

#include <QRegularExpression>

namespace DatedName {

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

bool hasPlaceholder(const QString &path)
{
    return path.contains(placeholder);
}

QString filled(const QString &path, QDate date)
{
    return QString(path).replace(placeholder, date.toString(dateFormat));
}

bool fills(const QString &pattern, const QString &path)
{
    if (!hasPlaceholder(pattern))
        return false;
    // The same date in every place, as filled() writes it.
    QString expression = QRegularExpression::escape(pattern);
    const QString escapedPlaceholder = QRegularExpression::escape(placeholder);
    // Only the first escaped placeholder becomes the capture group; the next line turns the rest
    // into backreferences to it.
    expression.replace(expression.indexOf(escapedPlaceholder), escapedPlaceholder.size(),
                       QStringLiteral("(\\d{4}-\\d{2}-\\d{2})"));
    expression.replace(escapedPlaceholder, QStringLiteral("\\1"));
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(path);
    // The digits alone are not enough: 2026-13-01 matches the expression but is not a valid date,
    // so it gives false.
    return match.hasMatch() && QDate::fromString(match.captured(1), dateFormat).isValid();
}

std::optional<Parts> split(const QString &path)
{
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    std::optional<Parts> last;
    // Starting after the last slash keeps dates in folder names out of the split.
    for (auto it = stamp.globalMatch(path, nameStart); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QDate date = QDate::fromString(match.captured(), dateFormat);
        if (date.isValid())
            last = Parts{path.left(match.capturedStart()), date, path.mid(match.capturedEnd())};
    }
    return last;
}

} // namespace DatedName
