/*
 * Compares two read collections entry by entry and turns the outcome into a sorted change list,
 * then into rows and file bytes. CompareCollections matches each later entry to an earlier one by
 * key, records Added, Changed or Removed, and sorts by kind then key. ChangeListRows widens a
 * Changed entry into one row per differing column, and ChangeListBytes writes the mark, the header
 * and those rows with the given line end.
 */
#include "changelist.h"

#include "extraction/textdecoding.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// Registration and notification numbers are digits, with or without leading
// zeros: as numbers, then as text so that "0123" and "123" keep an order.
int CompareNumberTexts(const QString &a, const QString &b)
{
    const auto digits = [](const QString &text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
    };
    const auto significant = [](const QString &text) {
        qsizetype zeros = 0;
        while (zeros < text.size() && text[zeros] == u'0')
            ++zeros;
        // An all-zero text leaves an empty view, so "0" and "00" meet as the same number.
        return QStringView(text).sliced(zeros);
    };
    if (digits(a) && digits(b)) {
        const QStringView x = significant(a);
        const QStringView y = significant(b);
        // Fewer significant digits is the smaller number, so "9" comes before "10"; equal numbers
        // fall through to the whole text, where "0123" comes before "123" because '0' precedes
        // '1'.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int byNumber = x.compare(y))
            return byNumber;
    }
    return a.compare(b);
}

// A text as code page 932 holds it: a wave dash as a fullwidth tilde, a
// character it lacks as "?". A file of each encoding meet in this form.
QString CommonForm(const QString &text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() < 0x80;
        }))
        return text; // the same in both, and most keys are digits
    // Encoding to code page 932 and decoding back gives the form both kinds of file share.
    return DecodeText(EncodeCodePage932(text), CsvEncoding::CodePage932).text;
}

// The columns the change list puts first: the key, then the name.
QList<int> LeadingColumns(CsvMode mode)
{
    QList<int> columns = KeyColumns(mode);
    columns.append(NameColumn(mode));
    return columns;
}

QList<int> OtherColumns(CsvMode mode)
{
    const QList<int> leading = LeadingColumns(mode);
    QList<int> others;
    for (int k = 0; k < CsvHeader(mode).size(); ++k) {
        if (!leading.contains(k))
            others.append(k);
    }
    return others;
}

} // namespace

int ChangeList::count(ChangeKind kind) const
{
    return int(std::count_if(changes.begin(), changes.end(), [kind](const Change &c) {
        return c.kind == kind;
    }));
}

ChangeList CompareCollections(const Collection &earlier, const Collection &later)
{
    ChangeList list;
    list.mode = later.mode;
    const bool mixed = earlier.encoding != later.encoding;
    // The common form is tried only when the encodings differ; between files of one encoding the
    // values must match exactly.
    const auto equal = [mixed](QStringView a, QStringView b) {
        return a == b || (mixed && CommonForm(a.toString()) == CommonForm(b.toString()));
    };

    // Between the encodings keys meet in their code page 932 form.
    QHash<QString, qsizetype> earlierInCommonForm;
    // The loop runs only for mixed encodings; the first earlier entry with a given common-form key
    // keeps it.
    for (qsizetype k = 0; mixed && k < earlier.entries.size(); ++k) {
        const QString key = CommonForm(earlier.entries[k].key);
        if (!earlierInCommonForm.contains(key))
            earlierInCommonForm.insert(key, k);
    }

    // Two collections of the same conditions list their entries in the same
    // order, so the entry after the last one found is tried before a look-up.
    std::vector<bool> found(earlier.entries.size());
    qsizetype next = 0;
    for (const CollectionEntry &entry : later.entries) {
        qsizetype index = -1;
        // Mixed encodings always go through the common-form table; otherwise the entry after the
        // last match is tried first and the hash look-up comes only on a miss.
        if (mixed)
            index = earlierInCommonForm.value(CommonForm(entry.key), -1);
        else if (next < earlier.entries.size() && earlier.entries[next].key == entry.key)
            index = next;
        else
            index = earlier.find(entry.key);
        if (index < 0) {
            list.changes.append({ChangeKind::Added, {}, entry.values.toList(), {}});
            continue;
        }
        found[index] = true;
        next = index + 1;
        const LineValues &before = earlier.entries.at(index).values;
        if (before == entry.values)
            continue;
        QList<int> columns;
        // The loop runs over the later entry's columns; a column the earlier entry lacks reads as
        // an empty value.
        for (int k = 0; k < entry.values.size(); ++k) {
            if (!equal(before.value(k), entry.values.value(k)))
                columns.append(k);
        }
        // With mixed encodings every column can match in its common form though the values differ,
        // and such an entry records no change.
        if (!columns.isEmpty())
            list.changes.append({ChangeKind::Changed, before.toList(), entry.values.toList(), columns});
    }
    // Earlier entries that no later entry matched become Removed, in earlier file order until the
    // sort.
    for (qsizetype k = 0; k < earlier.entries.size(); ++k) {
        if (!found[k])
            list.changes.append({ChangeKind::Removed, earlier.entries[k].values.toList(), {}, {}});
    }

    const QList<int> keyColumns = KeyColumns(list.mode);
    const auto keyLess = [&keyColumns](const Change &a, const Change &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        // The enum's order puts Added before Removed before Changed; the first key column sorts as
        // a number, the other key columns as text.
        const QStringList &x = a.kind == ChangeKind::Removed ? a.earlier : a.later;
        const QStringList &y = b.kind == ChangeKind::Removed ? b.earlier : b.later;
        if (const int byNumber = CompareNumberTexts(x.at(keyColumns.first()), y.at(keyColumns.first())))
            return byNumber < 0;
        for (qsizetype k = 1; k < keyColumns.size(); ++k) {
            if (const int byText = x.at(keyColumns[k]).compare(y.at(keyColumns[k])))
                return byText < 0;
        }
        return false;
    };
    std::sort(list.changes.begin(), list.changes.end(), keyLess);
    return list;
}

QString ChangeKindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added:
        return QStringLiteral("新規");
    case ChangeKind::Removed:
        return QStringLiteral("抹消");
    case ChangeKind::Changed:
        return QStringLiteral("変更");
    }
    return {};
}

QStringList ChangeListHeader(CsvMode mode)
{
    const QStringList names = CsvHeader(mode);
    QStringList header{QStringLiteral("種別")};
    for (int column : LeadingColumns(mode))
        header.append(names.at(column));
    header << QStringLiteral("項目") << QStringLiteral("変更前") << QStringLiteral("変更後");
    for (int column : OtherColumns(mode))
        header.append(names.at(column));
    return header;
}

QList<QStringList> ChangeListRows(const ChangeList &list)
{
    const QStringList names = CsvHeader(list.mode);
    const QList<int> leading = LeadingColumns(list.mode);
    const QList<int> others = OtherColumns(list.mode);
    QList<QStringList> rows;
    rows.reserve(list.changes.size());
    for (const Change &change : list.changes) {
        // The columns shared by every row come from the later values, or from the earlier ones for
        // a Removed entry.
        const QStringList &entry = change.kind == ChangeKind::Removed ? change.earlier : change.later;
        const auto row = [&](const QString &column, const QString &before, const QString &after) {
            QStringList values{ChangeKindName(change.kind)};
            for (int k : leading)
                values.append(entry.at(k));
            values << column << before << after;
            for (int k : others)
                values.append(entry.at(k));
            return values;
        };
        // Added and Removed entries get one row with 項目, 変更前 and 変更後 left empty.
        if (change.kind != ChangeKind::Changed) {
            rows.append(row({}, {}, {}));
            continue;
        }
        // A Changed entry with differing columns {3, 5} gives two rows, each naming its column and
        // carrying that column's earlier and later values.
        for (int k : change.columns)
            rows.append(row(names.at(k), change.earlier.at(k), change.later.at(k)));
    }
    return rows;
}

QByteArray ChangeListBytes(const ChangeList &list, CsvEncoding encoding, const QByteArray &lineEnd)
{
    QByteArray bytes;
    const auto add = [&](const QStringList &values) {
        bytes += EncodeCsvText(CsvLine(values), encoding);
        bytes += lineEnd;
    };
    // The mark comes first, as CsvByteOrderMark gives it for the encoding, then the header and
    // rows, each followed by lineEnd.
    bytes += CsvByteOrderMark(encoding);
    add(ChangeListHeader(list.mode));
    for (const QStringList &row : ChangeListRows(list))
        add(row);
    return bytes;
}
