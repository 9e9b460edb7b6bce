/*
 * Turns a CSV file the program wrote back into rows of fields, and builds from the imitation
 * site's own data the rows that file must hold, so a test can compare the two lists. ReadCsvRows
 * chooses a decoder from the leading byte-order mark and passes each line after the header to
 * parseCsvLine. ExpectedCsvRows runs the site's search for every class and area in the chosen sort
 * order.
 */
#include "sitecsv.h"

#include "directorysite.h"

#include <QStringDecoder>

namespace {

// Indexed by the sort argument of ExpectedCsvRows: each row is the key and direction passed to
// search, so sort 3 searches by "name", "desc".
const char *const sortKeys[6][2] = {{"", ""},       {"number", "desc"}, {"name", "asc"},
                                     {"name", "desc"}, {"bar", "asc"},    {"bar", "desc"}};

// Splits one line at commas outside quotes; inside quotes a doubled quote stands for one, so
// "a""b","c" gives a"b and c.
QStringList parseCsvLine(const QString &line)
{
    QStringList values;
    QString value;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                value += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            values.append(value);
            value.clear();
        }
    }
    // The last field is appended even when empty, so a line with n commas always gives n+1 fields.
    values.append(value);
    return values;
}

} // namespace

QList<QStringList> ReadCsvRows(const QByteArray &bytes)
{
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const bool utf8 = bytes.startsWith(utf8Mark);
    QStringDecoder decoder(utf8 ? "UTF-8" : "Shift_JIS");
    const QString text = decoder.decode(utf8 ? bytes.mid(utf8Mark.size()) : bytes);
    QStringList lines = text.split("\r\n");
    // A file ending in CR LF leaves one empty piece after it, dropped here; empty input leaves
    // only that piece, so no rows come back.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    // Starts at 1 to skip the header line.
    for (int i = 1; i < lines.size(); ++i)
        rows.append(parseCsvLine(lines[i]));
    return rows;
}

QList<QStringList> ExpectedCsvRows(const DirectorySite &site, int category, const QList<int> &classes,
                                   const QStringList &areas, int sort)
{
    QList<QStringList> rows;
    for (int memberClass : classes) {
        for (const QString &area : areas) {
            const QStringList ids = site.data().search(category, memberClass, area, sortKeys[sort][0],
                                                       sortKeys[sort][1]);
            for (const QString &id : ids) {
                QUrl address = site.origin().resolved(QUrl(site.detailPath(category, id)));
                // The expected address is the detail path resolved against the origin, with its
                // query removed.
                const QString page = address.adjusted(QUrl::RemoveQuery).toString();
                if (category == 0) {
                    const Lawyer *l = site.data().lawyer(id);
                    rows.append({l->number, l->memberClass, l->bar, l->kana, l->name, l->gender, l->country,
                                 l->office, l->postal, l->address, l->phone, l->fax, l->updated, page});
                } else {
                    // Every category other than 0 is read as a corporation and gives one row per
                    // office, all sharing number, name, kind and page.
                    const Corporation *c = site.data().corporation(id);
                    for (const Office &o : c->offices)
                        rows.append({c->number, c->name, c->kind, o.bar, o.officeClass, o.name, o.postal, o.address,
                                     o.phone, o.fax, page});
                }
            }
        }
    }
    return rows;
}

SiteOptions WithVariantNames(SiteOptions options, const QStringList &areas)
{
    // Regenerates the same data from seed and counts to find each area's first lawyer id for a
    // class 0 search with no sort key; first() needs at least one hit per area.
    const SiteData plain = SiteData::generate(options.seed, options.lawyers, options.corporations);
    for (const QString &area : areas)
        options.edits.variantNames.append(plain.search(0, 0, area, QString(), QString()).first());
    return options;
}

QList<QStringList> AsCodePage932Holds(QList<QStringList> rows)
{
    for (QStringList &row : rows)
        row.replaceInStrings(QStringLiteral("𠮷"), QStringLiteral("?"));
    return rows;
}
