#include "collectionfile.h"

#include "messagetext.h"
#include "textdecoding.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
// A header line is far shorter; a file without a line end this early is no Lodorin file.
constexpr qint64 headerLimit = 64 * 1024;

enum class LineFault { None, Unclosed, AfterQuote };

// Reads CSV lines from text: values quoted or not, "" for a quote inside a
// quoted value, CR LF or LF ending a line, line ends inside quotes kept.
class LineReader
{
public:
    explicit LineReader(QStringView text)
        : text(text)
    { }

    bool atEnd() const { return pos >= text.size(); }
    // The line the next read starts on.
    int line() const { return lineNumber; }
    // True when the line just read ended with CR LF.
    bool crlf() const { return lastCrlf; }

    // Empty lines hold no entry: a spreadsheet may leave them at the end.
    void skipEmptyLines()
    {
        while (!atEnd()
               && (text[pos] == u'\n' || (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n'))) {
            pos += text[pos] == u'\r' ? 2 : 1;
            ++lineNumber;
        }
    }

    // Reads one line's values; none at the end of the text.
    LineFault read(QStringList &values)
    {
        values.clear();
        if (atEnd())
            return LineFault::None;
        for (;;) {
            if (!atEnd() && text[pos] == u'"') {
                const LineFault fault = readQuoted(values);
                if (fault != LineFault::None)
                    return fault;
                if (atEnd())
                    return LineFault::None;
                if (text[pos] == u',') {
                    ++pos;
                    continue;
                }
                if (lineEnd())
                    return LineFault::None;
                return LineFault::AfterQuote;
            }
            qsizetype end = pos;
            while (end < text.size() && text[end] != u',' && text[end] != u'\n')
                ++end;
            qsizetype valueEnd = end;
            if (end < text.size() && text[end] == u'\n' && valueEnd > pos && text[valueEnd - 1] == u'\r')
                --valueEnd;
            values.append(text.sliced(pos, valueEnd - pos).toString());
            const bool comma = end < text.size() && text[end] == u',';
            lastCrlf = !comma && valueEnd != end;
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
    LineFault readQuoted(QStringList &values)
    {
        ++pos;
        QString value;
        bool pieces = false;
        for (;;) {
            const qsizetype quote = text.indexOf(u'"', pos);
            if (quote < 0)
                return LineFault::Unclosed;
            const QStringView piece = text.sliced(pos, quote - pos);
            lineNumber += int(piece.count(u'\n'));
            if (quote + 1 < text.size() && text[quote + 1] == u'"') {
                value += piece;
                value += u'"';
                pieces = true;
                pos = quote + 2;
                continue;
            }
            if (pieces)
                value += piece;
            else
                value = piece.toString();
            pos = quote + 1;
            values.append(value);
            return LineFault::None;
        }
    }

    // Steps over a line end at pos.
    bool lineEnd()
    {
        lastCrlf = text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n';
        if (lastCrlf)
            ++pos;
        else if (text[pos] != u'\n')
            return false;
        ++pos;
        ++lineNumber;
        return true;
    }

    QStringView text;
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
    const QString notOurs
        = Say(QStringLiteral("%1 は Lodorin の CSV ファイルではありません（1行目が Lodorin の見出し行ではありません）。"
                             "Lodorin で保存した弁護士または法人の CSV ファイルを指定してください。"),
              path);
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
    return notOurs;
}

} // namespace

QList<int> KeyColumns(CsvMode mode)
{
    const QStringList header = CsvHeader(mode);
    if (mode == CsvMode::Lawyer)
        return {int(header.indexOf(QStringLiteral("登録番号")))};
    return {int(header.indexOf(QStringLiteral("届出番号"))), int(header.indexOf(QStringLiteral("事務所区分"))),
            int(header.indexOf(QStringLiteral("事務所名")))};
}

int NameColumn(CsvMode mode)
{
    return int(CsvHeader(mode).indexOf(mode == CsvMode::Lawyer ? QStringLiteral("氏名") : QStringLiteral("法人名")));
}

QString EntryKey(CsvMode mode, const QStringList &values)
{
    if (mode == CsvMode::Lawyer)
        return values.value(KeyColumns(mode).first());
    static const QList<int> columns = KeyColumns(CsvMode::Corporation);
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

QString KeyText(CsvMode mode, const QStringList &values)
{
    const QList<int> columns = KeyColumns(mode);
    QStringList parts;
    for (int column : columns)
        parts.append(values.value(column));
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
        return Say(QStringLiteral("%1 を読み込めません（%2）。"), path, file.errorString());

    // The header first: a large file of another kind is refused unread.
    QByteArray bytes = file.read(headerLimit);
    Collection collection;
    collection.path = path;
    qsizetype start = 0;
    if (bytes.startsWith(utf8Mark)) {
        collection.encoding = TextEncoding::Utf8;
        start = utf8Mark.size();
    }
    const char *encoding = collection.encoding == TextEncoding::Utf8 ? "UTF-8" : "CP932";
    const qsizetype headerEnd = bytes.indexOf('\n', start);
    const QByteArrayView headerBytes
        = QByteArrayView(bytes).sliced(start, (headerEnd < 0 ? bytes.size() : headerEnd) - start);
    if (headerEnd < 0 && !file.atEnd())
        return HeaderProblem(path, {});
    QStringList header;
    LineReader(DecodeText(headerBytes, encoding).text).read(header);
    if (header == CsvHeader(CsvMode::Lawyer))
        collection.mode = CsvMode::Lawyer;
    else if (header == CsvHeader(CsvMode::Corporation))
        collection.mode = CsvMode::Corporation;
    else
        return HeaderProblem(path, header);

    bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Say(QStringLiteral("%1 を読み込めません（%2）。"), path, file.errorString());
    const QByteArrayView body = QByteArrayView(bytes).sliced(start);
    const DecodedText decoded = DecodeText(body, encoding);
    if (decoded.badByte)
        return Say(QStringLiteral("%1 の %2行目に %3 として読めない文字があります。"), path,
                   LineOfOffset(body, *decoded.badByte),
                   collection.encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8")
                                                             : QStringLiteral("CP932（Shift_JIS）"));

    LineReader reader(decoded.text);
    QStringList values;
    reader.read(values);
    collection.lineEnd = reader.crlf() || reader.atEnd() ? QByteArray("\r\n") : QByteArray("\n");
    const qsizetype columns = CsvHeader(collection.mode).size();
    const int keyColumn = KeyColumns(collection.mode).first();
    int differingPairs = 0;
    QString firstDiffering;
    collection.entries.reserve(body.count('\n'));
    collection.byKey.reserve(body.count('\n'));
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
        if (values[keyColumn].isEmpty())
            return Say(QStringLiteral("%1 の %2行目が壊れています（%3 がありません）。"), path, line,
                       ColumnName(collection.mode, keyColumn));

        const QString key = EntryKey(collection.mode, values);
        const auto found = collection.byKey.constFind(key);
        if (found == collection.byKey.constEnd()) {
            collection.byKey.insert(key, collection.entries.size());
            collection.entries.append({values, line});
            continue;
        }
        const CollectionEntry &first = collection.entries.at(*found);
        const QString pair
            = Say(QStringLiteral("%1 の %2行目（%3行目と同じ）"), KeyText(collection.mode, values), line, first.line);
        if (first.values == values) {
            if (collection.repeatedLines++ == 0)
                collection.firstRepeat = pair;
        } else if (differingPairs++ == 0) {
            firstDiffering
                = Say(QStringLiteral("%1 が %2行目と%3行目"), KeyText(collection.mode, values), first.line, line);
        }
    }
    if (differingPairs > 0)
        return Say(QStringLiteral("%1 に、%2 が同じで内容の違う行が %3 件あります（%4 など）。"
                                  "どちらの行で比較すべきか決められないため、比較しませんでした。不要な行を削除してから"
                                  "比較してください。"),
                   path, KeyName(collection.mode), differingPairs, firstDiffering);
    return collection;
}
