#include "extraction/csvoutput.h"

#include "extraction/textdecoding.h"
#include "extraction/texthelpers.h"
#include "platform/systemerror.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

QStringList CsvHeader(CsvMode mode)
{
    if (mode == CsvMode::Lawyer) {
        return {QStringLiteral("登録番号"), QStringLiteral("会員区分"), QStringLiteral("弁護士会"),
                QStringLiteral("氏名かな"), QStringLiteral("氏名"), QStringLiteral("性別"),
                QStringLiteral("原資格国の国名"), QStringLiteral("事務所名"), QStringLiteral("郵便番号"),
                QStringLiteral("住所"), QStringLiteral("電話番号"), QStringLiteral("FAX番号"),
                QStringLiteral("更新日"), QStringLiteral("詳細ページURL")};
    }
    return {QStringLiteral("届出番号"), QStringLiteral("法人名"), QStringLiteral("法人種類"),
            QStringLiteral("法人の弁護士会"), QStringLiteral("事務所区分"), QStringLiteral("事務所名"),
            QStringLiteral("郵便番号"), QStringLiteral("住所"), QStringLiteral("電話番号"),
            QStringLiteral("FAX番号"), QStringLiteral("詳細ページURL")};
}

QString CsvEncodingName(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Utf8 ? QStringLiteral("utf-8") : QStringLiteral("cp932");
}

std::optional<CsvEncoding> CsvEncodingNamed(const QString &name)
{
    for (const CsvEncoding encoding : {CsvEncoding::CodePage932, CsvEncoding::Utf8}) {
        if (name.compare(CsvEncodingName(encoding), Qt::CaseInsensitive) == 0)
            return encoding;
    }
    return std::nullopt;
}

QByteArray CsvByteOrderMark(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Utf8 ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
}

qint64 CsvHeaderSize(CsvMode mode)
{
    return EncodeCodePage932(CsvLine(CsvHeader(mode))).size() + 2;
}

namespace {

// A number, or a telephone or fax number as the directory writes it: digits,
// spaces, hyphens, parentheses and a decimal point after at most one leading
// "+". A spreadsheet may take it for a sum, but nothing in it can run.
bool PlainNumber(const QString &value)
{
    for (qsizetype i = value.startsWith(u'+') ? 1 : 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!(c >= u'0' && c <= u'9') && c != u' ' && c != u'-' && c != u'(' && c != u')' && c != u'.')
            return false;
    }
    return true;
}

// A spreadsheet takes a cell that begins like a formula for one and runs it on
// opening ("-1+1+cmd|' /C calc'!A0" among them); a leading apostrophe keeps it
// text. Numbers and telephone numbers such as "+81 3 …" stay as they are.
QString SafeForSpreadsheets(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const bool formula = (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
                          || first == u'\r')
                         && !PlainNumber(value);
    return formula ? u'\'' + value : value;
}

} // namespace

QString CsvLine(const QStringList &values)
{
    QString line;
    for (const QString &value : values) {
        if (!line.isEmpty())
            line.append(u',');
        line.append(u'"');
        line.append(SafeForSpreadsheets(value).replace(u'"', QStringLiteral("\"\"")));
        line.append(u'"');
    }
    return line;
}

QByteArray EncodeCsvText(const QString &text, CsvEncoding encoding)
{
    return encoding == CsvEncoding::Utf8 ? text.toUtf8() : EncodeCodePage932(text);
}

QByteArray CsvLineBytes(const QStringList &values, CsvEncoding encoding)
{
    return EncodeCsvText(CsvLine(values), encoding) + "\r\n";
}

QString DefaultCsvFileName(CsvMode mode, const QString &areaItemText)
{
    const QString name = mode == CsvMode::Lawyer ? QStringLiteral("弁護士リスト.csv") : QStringLiteral("弁護士法人リスト.csv");
    if (areaItemText.isEmpty())
        return name;
    return Trim(areaItemText) + u'_' + name;
}

QString CompleteCsvExtension(const QString &path)
{
    const QString lastComponent = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    if (dot >= 0 && QStringView(lastComponent).mid(dot).compare(u".csv", Qt::CaseInsensitive) == 0)
        return path;
    return path + QStringLiteral(".csv");
}

CsvFile::OpenResult CsvFile::open(const QString &path, CsvMode mode, CsvEncoding encoding)
{
    close();
    dataRows = 0;
    error.clear();
    textEncoding = encoding;
    const QFileInfo existing(path);
    hash.reset();
    if (existing.exists() || existing.isSymLink()) {
        QFile old(path);
        if (!old.remove()) {
            error = FileErrorText(old);
            return OpenResult::DeleteFailed;
        }
    }
    file.setFileName(path);
    // Unbuffered: a line is on its way to the disk once written, and a refused
    // one can be cut off exactly.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        error = FileErrorText(file);
        return OpenResult::CreateFailed;
    }
    // The byte-order mark opens the file, so its digest covers it too.
    if (!writeBytes(CsvByteOrderMark(encoding) + CsvLineBytes(CsvHeader(mode), encoding))) {
        QFile::remove(path);
        return OpenResult::CreateFailed;
    }
    dataRows = 0; // the header is no data line
    return OpenResult::Opened;
}

CsvFile::ContinueResult CsvFile::openToContinue(const QString &path, qint64 length, const FileIdentity &identity,
                                                const QByteArray &digest, qint64 keepLength, CsvEncoding encoding)
{
    keepLength = std::clamp<qint64>(keepLength, 0, length);
    close();
    dataRows = 0;
    error.clear();
    hash.reset();
    textEncoding = encoding;
    // Never through a link: its target could be any file of the user's.
    NoFollowFile found(path);
    switch (found.fault()) {
    case NoFollowFile::Fault::None:
        break;
    case NoFollowFile::Fault::Missing:
        return ContinueResult::Gone;
    case NoFollowFile::Fault::Link:
        return ContinueResult::Replaced;
    case NoFollowFile::Fault::ReadOnly:
        return ContinueResult::ReadOnly;
    case NoFollowFile::Fault::Other:
        error = SystemErrorText(found.error());
        return ContinueResult::Unopened;
    }
    const std::optional<FileStatus> status = found.status();
    if (!status || !status->regular || status->identity != identity)
        return ContinueResult::Replaced;
    // Made read-only by its user, who can still write it when root: left alone.
    if (status->readOnly)
        return ContinueResult::ReadOnly;
    if (status->size < length)
        return ContinueResult::Changed;
    // The recorded bytes, read once: their digest proves the file; the lines kept are counted.
    QCryptographicHash proof(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < length) {
        const qint64 read = found.read(chunk.data(), std::min<qint64>(length - offset, chunk.size()));
        if (read <= 0)
            return ContinueResult::Changed;
        const QByteArrayView bytes(chunk.constData(), read);
        proof.addData(bytes);
        const QByteArrayView kept = bytes.first(std::clamp<qint64>(keepLength - offset, 0, read));
        hash.addData(kept);
        dataRows += kept.count('\n');
        offset += read;
    }
    if (proof.result() != digest)
        return ContinueResult::Changed;
    // Lines of one encoding are never appended to a file of the other.
    const QByteArray mark = CsvByteOrderMark(CsvEncoding::Utf8);
    QByteArray start(mark.size(), '\0');
    const bool marked = found.readAt(start.data(), start.size(), 0) == start.size() && start == mark;
    if (marked != (encoding == CsvEncoding::Utf8))
        return ContinueResult::Changed;
    if (!found.appendThrough(file, keepLength)) {
        error = SystemErrorText(found.error());
        return ContinueResult::Unopened;
    }
    dataRows = qMax<qint64>(0, dataRows - 1); // the header
    return ContinueResult::Continued;
}

bool CsvFile::writeRow(const QStringList &values)
{
    return writeBytes(CsvLineBytes(values, textEncoding));
}

bool CsvFile::writeBytes(const QByteArray &bytes)
{
    if (!file.isOpen())
        return false;
    const qint64 end = file.size();
    // Past Qt, which takes a write cut short (a full disk) for done and keeps no reason.
    const int code = WriteWhole(file, bytes);
    if (code == 0) {
        hash.addData(bytes);
        ++dataRows;
        return true;
    }
    error = SystemErrorText(code);
    // A line only partly on disk would be a broken line: the file keeps its whole lines only.
    CutFile(file, end);
    file.close();
    return false;
}

QByteArray CsvFile::digest() const
{
    return hash.result();
}

FileIdentity CsvFile::identity() const
{
    return file.isOpen() ? IdentityOf(file).value_or(FileIdentity()) : FileIdentity();
}

bool CsvFile::close()
{
    if (!file.isOpen())
        return true;
    const bool flushed = file.flush();
    if (!flushed || file.error() != QFileDevice::NoError)
        error = FileErrorText(file);
    file.close();
    return error.isEmpty();
}

bool CsvFile::isOpen() const
{
    return file.isOpen();
}

qint64 CsvFile::size() const
{
    return file.isOpen() ? file.size() : 0;
}

QStringList CsvFile::firstValuesFrom(qint64 offset) const
{
    const qint64 end = size();
    if (offset < 0 || offset >= end)
        return {};
    QByteArray bytes(end - offset, Qt::Uninitialized);
    if (ReadFileAt(file, bytes.data(), bytes.size(), offset) != bytes.size())
        return {};
    QStringList values;
    QByteArray value;
    bool quoted = false;
    bool first = true; // in the line's first value
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (quoted) {
            const bool doubled = c == '"' && i + 1 < bytes.size() && bytes.at(i + 1) == '"';
            if (c == '"' && !doubled)
                quoted = false;
            else if (first)
                value += c;
            i += doubled ? 1 : 0;
        } else if (c == '"') {
            quoted = true;
        } else if ((c == ',' || c == '\n') && first) {
            values << DecodeText(value, textEncoding).text;
            value.clear();
            first = c == '\n';
        } else if (c == '\n') {
            first = true;
        }
    }
    return values;
}

void CsvFile::sync()
{
    if (file.isOpen() && file.flush())
        SyncData(file);
}
