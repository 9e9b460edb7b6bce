#include "collectionfile.h"

#include "messagetext.h"
#include "extraction/textdecoding.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>
#include <utility>

namespace {

const QByteArray utf8Mark = CsvByteOrderMark(CsvEncoding::Utf8);
// A header line is far shorter; a file without a line end this early is no Lodorin file.
constexpr qsizetype headerLimit = 64 * 1024;
// A whole-country file is some 12 MB; the limit keeps offsets in an int.
constexpr qint64 sizeLimit = qint64(1) << 30;

enum class LineFault { None, Unclosed, AfterQuote };

// Reads CSV lines: values quoted or not, "" for a quote inside a quoted
// value, CR LF or LF ending a line, line ends inside quotes kept. A quoted
// value's "" is undone in place, so each value is a span of the text.
class LineReader
{
public:
    explicit LineReader(QString &text)
        : data(text.data())
        , size(text.size())
    { }

    bool atEnd() const { return pos >= size; }
    // The line the next read starts on.
    int line() const { return lineNumber; }
    // True when the line just read ended with CR LF.
    bool crlf() const { return lastCrlf; }

    // Empty lines hold no entry: a spreadsheet may leave them at the end.
    void skipEmptyLines()
    {
        while (!atEnd() && (data[pos] == u'\n' || (data[pos] == u'\r' && pos + 1 < size && data[pos + 1] == u'\n'))) {
            pos += data[pos] == u'\r' ? 2 : 1;
            ++lineNumber;
        }
    }

    // Reads one line's values; none at the end of the text.
    LineFault read(LineValues &values)
    {
        values.clear(data);
        if (atEnd())
            return LineFault::None;
        for (;;) {
            if (!atEnd() && data[pos] == u'"') {
                if (!readQuoted(values))
                    return LineFault::Unclosed;
                if (atEnd())
                    return LineFault::None;
                if (data[pos] == u',') {
                    ++pos;
                    continue;
                }
                if (lineEnd())
                    return LineFault::None;
                return LineFault::AfterQuote;
            }
            qsizetype end = pos;
            while (end < size && data[end] != u',' && data[end] != u'\n')
                ++end;
            const bool comma = end < size && data[end] == u',';
            lastCrlf = !comma && end < size && end > pos && data[end - 1] == u'\r';
            values.add(pos, lastCrlf ? end - 1 : end);
            pos = end;
            if (atEnd())
                return LineFault::None;
            ++pos;
            if (!comma) {
                ++lineNumber;
                return LineFault::None;
            }
        }
    }

private:
    bool readQuoted(LineValues &values)
    {
        const qsizetype start = ++pos;
        qsizetype written = start; // behind pos once a "" has been undone
        for (;;) {
            const qsizetype found = QStringView(data + pos, size - pos).indexOf(u'"');
            if (found < 0)
                return false;
            const qsizetype at = pos + found;
            for (qsizetype k = pos; k < at; ++k)
                lineNumber += data[k] == u'\n';
            if (written != pos)
                std::memmove(data + written, data + pos, (at - pos) * sizeof(QChar));
            written += at - pos;
            if (at + 1 < size && data[at + 1] == u'"') {
                data[written++] = u'"';
                pos = at + 2;
                continue;
            }
            values.add(start, written);
            pos = at + 1;
            return true;
        }
    }

    // Steps over a line end at pos.
    bool lineEnd()
    {
        lastCrlf = data[pos] == u'\r' && pos + 1 < size && data[pos + 1] == u'\n';
        if (lastCrlf)
            ++pos;
        else if (data[pos] != u'\n')
            return false;
        ++pos;
        ++lineNumber;
        return true;
    }

    QChar *data;
    qsizetype size;
    qsizetype pos = 0;
    int lineNumber = 1;
    bool lastCrlf = false;
};

QString ColumnName(CsvMode mode, int column)
{
    return CsvHeader(mode).at(column);
}

// Why a header is not Lodorin's: the first column that differs, when the
// first names a category, so that a file with a column moved or renamed in
// a spreadsheet is told apart from a file of another kind altogether.
QString HeaderProblem(const QString &path, const QStringList &header)
{
    for (const CsvMode mode : {CsvMode::Lawyer, CsvMode::Corporation}) {
        const QStringList expected = CsvHeader(mode);
        if (header.value(0) != expected.first())
            continue;
        for (int k = 0; k < expected.size(); ++k) {
            if (header.value(k) != expected[k])
                return Say(QStringLiteral("%1 の1行目（見出し行）の%2列目が「%3」ではなく「%4」です。"
                                          "Lodorin で保存したままの CSV ファイルを指定してください。"),
                           path, k + 1, expected[k], k < header.size() ? header[k] : QStringLiteral("（なし）"));
        }
        return Say(QStringLiteral("%1 の1行目（見出し行）の列が%2個あります。Lodorin の見出し行は%3列です。"), path,
                   header.size(), expected.size());
    }
    return Say(
        QStringLiteral("%1 は Lodorin の CSV ファイルではありません（1行目が Lodorin の見出し行ではありません）。"
                       "Lodorin で保存した弁護士または法人の CSV ファイルを指定してください。"),
        path);
}

struct HeaderRead
{
    QStringList values;
    bool whole = false; // every byte a character of the encoding
};

HeaderRead ReadHeader(QByteArrayView bytes, CsvEncoding encoding)
{
    DecodedText decoded = DecodeText(bytes, encoding);
    LineValues values;
    LineReader(decoded.text).read(values);
    return {values.toList(), !decoded.badByte};
}

std::optional<CsvMode> ModeOf(const QStringList &header)
{
    for (const CsvMode mode : {CsvMode::Lawyer, CsvMode::Corporation}) {
        if (header == CsvHeader(mode))
            return mode;
    }
    return std::nullopt;
}

quint64 KeyHash(QStringView key)
{
    quint64 hash = 0x9E3779B97F4A7C15ull ^ quint64(key.size());
    for (const QChar c : key)
        hash = (hash ^ c.unicode()) * 0x100000001B3ull;
    // Every bit of the key into the low bits, which pick the slot.
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDull;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

// The file's bytes: mapped when the system can, read otherwise.
class FileBytes
{
public:
    bool open(QFile &file)
    {
        if (const uchar *mapped = file.map(0, file.size())) {
            bytes = QByteArrayView(mapped, file.size());
            return true;
        }
        copy = file.readAll();
        bytes = copy;
        return file.error() == QFileDevice::NoError;
    }
    QByteArrayView view() const { return bytes; }

private:
    QByteArray copy;
    QByteArrayView bytes;
};

} // namespace

QStringView LineValues::value(qsizetype column) const
{
    if (column < 0 || column >= spans.size())
        return {};
    return QStringView(text + spans[column].first, spans[column].second - spans[column].first);
}

QStringList LineValues::toList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype k = 0; k < size(); ++k)
        list.append(value(k).toString());
    return list;
}

bool LineValues::operator==(const LineValues &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype k = 0; k < size(); ++k) {
        if (value(k) != other.value(k))
            return false;
    }
    return true;
}

void LineValues::clear(const QChar *newText)
{
    text = newText;
    spans.clear();
}

void LineValues::add(qsizetype start, qsizetype end)
{
    spans.append({int(start), int(end)});
}

qsizetype Collection::slotOf(QStringView key, quint64 hash) const
{
    const qsizetype mask = table.size() - 1;
    for (qsizetype k = qsizetype(hash) & mask;; k = (k + 1) & mask) {
        const Slot &slot = table[k];
        if (slot.index < 0 || (slot.hash == hash && entries[slot.index].key == key))
            return k;
    }
}

qsizetype Collection::find(QStringView key) const
{
    if (table.isEmpty())
        return -1;
    return table[slotOf(key, KeyHash(key))].index;
}

void Collection::reserve(qsizetype count)
{
    entries.reserve(count);
    if (table.size() >= count * 2)
        return;
    qsizetype size = 16;
    while (size < count * 2)
        size *= 2;
    const QList<Slot> old = std::exchange(table, QList<Slot>(size));
    for (const Slot &slot : old) {
        if (slot.index >= 0)
            table[slotOf(entries[slot.index].key, slot.hash)] = slot;
    }
}

qsizetype Collection::add(CollectionEntry entry)
{
    if ((entries.size() + 1) * 2 > table.size())
        reserve(std::max<qsizetype>(16, entries.size() * 2));
    const quint64 hash = KeyHash(entry.key);
    Slot &slot = table[slotOf(entry.key, hash)];
    if (slot.index >= 0)
        return slot.index;
    slot = {hash, entries.size()};
    entries.append(std::move(entry));
    return -1;
}

QList<int> KeyColumns(CsvMode mode)
{
    // Asked for every line: found in the header once.
    static const QList<int> lawyer{int(CsvHeader(CsvMode::Lawyer).indexOf(QStringLiteral("登録番号")))};
    static const QList<int> corporation = [] {
        const QStringList header = CsvHeader(CsvMode::Corporation);
        return QList<int>{int(header.indexOf(QStringLiteral("届出番号"))),
                          int(header.indexOf(QStringLiteral("事務所区分"))),
                          int(header.indexOf(QStringLiteral("事務所名")))};
    }();
    return mode == CsvMode::Lawyer ? lawyer : corporation;
}

int NameColumn(CsvMode mode)
{
    return int(CsvHeader(mode).indexOf(mode == CsvMode::Lawyer ? QStringLiteral("氏名") : QStringLiteral("法人名")));
}

QString EntryKey(CsvMode mode, const LineValues &values)
{
    const QList<int> columns = KeyColumns(mode);
    if (columns.size() == 1)
        return values.value(columns.first()).toString();
    QString key;
    for (int column : columns) {
        key += values.value(column);
        key += QChar(0); // no value of a line holds it
    }
    return key;
}

QString KeyName(CsvMode mode)
{
    QStringList names;
    for (int column : KeyColumns(mode))
        names.append(ColumnName(mode, column));
    return names.join(u'・');
}

QString KeyText(CsvMode mode, const LineValues &values)
{
    const QList<int> columns = KeyColumns(mode);
    QStringList parts;
    for (int column : columns)
        parts.append(values.value(column).toString());
    return ColumnName(mode, columns.first()) + u' ' + parts.join(u'・');
}

std::variant<Collection, QString> ReadCollection(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Say(QStringLiteral("%1 が見つかりません。"), path);
    if (info.isDir())
        return Say(QStringLiteral("%1 はフォルダーです。CSV ファイルを指定してください。"), path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Say(QStringLiteral("%1 を読み込めません（%2）。"), path, FileErrorText(file));
    if (file.size() > sizeLimit)
        return Say(QStringLiteral("%1 は Lodorin の CSV ファイルにしては大きすぎます（%2 MB）。"), path,
                   file.size() >> 20);
    FileBytes bytes;
    if (!bytes.open(file))
        return Say(QStringLiteral("%1 を読み込めません（%2）。"), path, FileErrorText(file));

    Collection collection;
    collection.path = path;
    QByteArrayView body = bytes.view();
    const bool marked = body.startsWith(utf8Mark);
    if (marked)
        body = body.sliced(utf8Mark.size());

    // The header first: a large file of another kind is refused undecoded.
    const qsizetype headerEnd = body.first(std::min(body.size(), headerLimit)).indexOf('\n');
    if (headerEnd < 0 && body.size() > headerLimit)
        return HeaderProblem(path, {});
    QByteArrayView headerBytes = body.first(headerEnd < 0 ? body.size() : headerEnd);
    // A spreadsheet quotes no header value: the CR of CR LF would end the last one.
    if (headerBytes.endsWith('\r'))
        headerBytes.chop(1);
    // Without the mark the header tells the encoding. Lodorin's header is
    // Japanese, and its code page 932 bytes are never valid UTF-8, so a header
    // that reads as Lodorin's in UTF-8 is a file saved again without the mark.
    const HeaderRead utf8 = ReadHeader(headerBytes, CsvEncoding::Utf8);
    QStringList header;
    if (marked || (utf8.whole && ModeOf(utf8.values))) {
        collection.encoding = CsvEncoding::Utf8;
        collection.withoutMark = !marked;
        header = utf8.values;
    } else {
        const HeaderRead cp932 = ReadHeader(headerBytes, CsvEncoding::CodePage932);
        // Of another kind: shown as it reads, in UTF-8 when it is UTF-8.
        header = ModeOf(cp932.values) || !utf8.whole ? cp932.values : utf8.values;
    }
    const CsvEncoding encoding = collection.encoding;
    if (const std::optional<CsvMode> mode = ModeOf(header))
        collection.mode = *mode;
    else
        return HeaderProblem(path, header);

    DecodedText decoded = DecodeText(body, encoding);
    if (decoded.badByte)
        return Say(QStringLiteral("%1 の %2行目に %3 として読めない文字があります。"), path,
                   LineOfOffset(body, *decoded.badByte),
                   collection.encoding == CsvEncoding::Utf8 ? QStringLiteral("UTF-8")
                                                             : QStringLiteral("CP932（Shift_JIS）"));
    collection.text = std::move(decoded.text);

    LineReader reader(collection.text);
    LineValues values;
    reader.read(values);
    collection.lineEnd = reader.crlf() || reader.atEnd() ? QByteArray("\r\n") : QByteArray("\n");
    const qsizetype columns = CsvHeader(collection.mode).size();
    const int keyColumn = KeyColumns(collection.mode).first();
    int differingPairs = 0;
    QString firstDiffering;
    collection.reserve(body.count('\n'));
    for (reader.skipEmptyLines(); !reader.atEnd(); reader.skipEmptyLines()) {
        const int line = reader.line();
        switch (reader.read(values)) {
        case LineFault::None:
            break;
        case LineFault::Unclosed:
            return Say(
                QStringLiteral("%1 の %2行目が壊れています（引用符 \" が閉じられないままファイルが終わっています）。"),
                path, line);
        case LineFault::AfterQuote:
            return Say(QStringLiteral("%1 の %2行目が壊れています（引用符 \" で閉じた値の後に余分な文字があります）。"),
                       path, line);
        }
        if (values.size() != columns)
            return Say(QStringLiteral("%1 の %2行目が壊れています（値が%3個あります。見出し行は%4列です）。"), path,
                       line, values.size(), columns);
        if (values.value(keyColumn).isEmpty())
            return Say(QStringLiteral("%1 の %2行目が壊れています（%3 がありません）。"), path, line,
                       ColumnName(collection.mode, keyColumn));

        const qsizetype taken = collection.add({values, EntryKey(collection.mode, values), line});
        if (taken < 0)
            continue;
        const CollectionEntry &first = collection.entries.at(taken);
        if (first.values == values) {
            if (collection.repeatedLines++ == 0)
                collection.firstRepeat = Say(QStringLiteral("%1 の %2行目（%3行目と同じ）"),
                                             KeyText(collection.mode, values), line, first.line);
        } else if (differingPairs++ == 0) {
            firstDiffering
                = Say(QStringLiteral("%1 が %2行目と%3行目"), KeyText(collection.mode, values), first.line, line);
        }
    }
    if (differingPairs > 0)
        return Say(QStringLiteral("%1 に、%2 が同じで内容の違う行が%3件あります（%4 など）。"
                                  "どちらの行で比較すべきか決められないため、比較しませんでした。"
                                  "不要な行を削除してから比較してください。"),
                   path, KeyName(collection.mode), differingPairs, firstDiffering);
    return collection;
}
