#pragma once

#include "platform/systemfile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>


enum class CsvMode { Lawyer, Corporation };

// How a file holds its text. Code page 932, as Windows writes it, is what
// spreadsheets set up for Japanese read by default; UTF-8 holds every
// character exactly (𠮷 and other variant kanji) and begins with a byte-order
// mark, by which spreadsheets and lodorin compare know it.
enum class CsvEncoding { CodePage932, Utf8 };
// "cp932" or "utf-8": the words of the command line, the conditions and the progress record.
QString CsvEncodingName(CsvEncoding encoding);
// The encoding of such a word, in any letter case; no value for any other.
std::optional<CsvEncoding> CsvEncodingNamed(const QString &name);
// What a file begins with before its header: EF BB BF for UTF-8, nothing for code page 932.
QByteArray CsvByteOrderMark(CsvEncoding encoding);

QStringList CsvHeader(CsvMode mode);
// The bytes of the header line, line end included.
qint64 CsvHeaderSize(CsvMode mode);
// Every value quoted, inner double quotes doubled, joined by commas.
QString CsvLine(const QStringList &values);
// Code page 932 as Windows writes it; characters without a code become "?"
// after a best-fit table for the usual look-alikes.
QByteArray EncodeCodePage932(const QString &text);
// Text as a file of the encoding holds it.
QByteArray EncodeCsvText(const QString &text, CsvEncoding encoding);
// The line of values as the file holds it: in its encoding, CR LF.
QByteArray CsvLineBytes(const QStringList &values, CsvEncoding encoding = CsvEncoding::CodePage932);

// areaItemText: the chosen prefecture of the area box, empty for all prefectures.
QString DefaultCsvFileName(CsvMode mode, const QString &areaItemText);
// Appends ".csv" unless the last path component already ends in it (any letter case).
QString CompleteCsvExtension(const QString &path);

// The output file of one run. Each line goes to disk at once, so a line
// written is never lost and a refused write shows at that line. It keeps a
// digest of every byte written, so a later run can prove the file is the one
// it wrote before it appends to it.
class CsvFile
{
public:
    enum class OpenResult { Opened, DeleteFailed, CreateFailed };
    // Why an interrupted run's file cannot be continued.
    enum class ContinueResult { Continued, Gone, Replaced, Changed, ReadOnly, Unopened };

    // Deletes an existing file at path, creates it and writes its start (the
    // byte-order mark of UTF-8, the header). Nothing is written anywhere
    // unless the result is Opened.
    OpenResult open(const QString &path, CsvMode mode, CsvEncoding encoding = CsvEncoding::CodePage932);
    // The file of an interrupted run, cut back to keepLength (at most length)
    // and opened for appending in its encoding, only when it is the file
    // recorded: not reached through a link, the same identity, at least length
    // long with its first length bytes giving digest (the byte-order mark
    // included), beginning as a file of that encoding does, and writable.
    // Otherwise nothing is changed.
    ContinueResult openToContinue(const QString &path, qint64 length, const FileIdentity &identity,
                                  const QByteArray &digest, qint64 keepLength, CsvEncoding encoding);
    bool writeRow(const QStringList &values);
    // False when the final flush fails. Closing twice is harmless.
    bool close();
    bool isOpen() const;
    // The length after the last whole line.
    qint64 size() const;
    // The first value of every line from offset (a line's start) to size():
    // the numbers of the entries written since.
    QStringList firstValuesFrom(qint64 offset) const;
    // Hands what was written to the disk itself, so a record of it outlives a power cut.
    void sync();
    // Data lines in the file, the header apart.
    qint64 rows() const { return dataRows; }
    // SHA-256 of the file's bytes up to size(), and which file it is.
    QByteArray digest() const;
    FileIdentity identity() const;
    CsvEncoding encoding() const { return textEncoding; }
    // Why the file was not opened or a line not written; empty when it was.
    QString errorString() const { return error; }

private:
    // Writes whole or not at all, and keeps the digest.
    bool writeBytes(const QByteArray &bytes);

    QFile file;
    CsvEncoding textEncoding = CsvEncoding::CodePage932;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 dataRows = 0;
    QString error;
};
