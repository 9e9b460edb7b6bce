#pragma once

#include "extraction/csvoutput.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <utility>
#include <variant>

// The values of one line, as spans of the text they were read from, which
// must outlive them: a whole-country file holds some 600,000 values, and
// reading them without a copy each keeps the comparison quick.
class LineValues
{
public:
    qsizetype size() const { return spans.size(); }
    QStringView value(qsizetype column) const;
    QStringList toList() const;
    bool operator==(const LineValues &other) const;

    void clear(const QChar *text);
    void add(qsizetype start, qsizetype end);

private:
    const QChar *text = nullptr;
    QVarLengthArray<std::pair<int, int>, 16> spans; // Lodorin's lines have 14 or 11 values
};

struct CollectionEntry
{
    LineValues values; // one per column of the header
    QString key; // EntryKey of the values
    int line = 0; // where it starts in the file, the header being line 1
};

// One Lodorin CSV file read back: its category, its form, one entry per key.
struct Collection
{
    QString path; // as given, for messages
    CsvMode mode = CsvMode::Lawyer;
    // UTF-8 when the file begins with a byte-order mark or its header is
    // Lodorin's in UTF-8 (a spreadsheet may save it without the mark), else
    // code page 932; the change list is written the same way.
    CsvEncoding encoding = CsvEncoding::CodePage932;
    bool withoutMark = false; // UTF-8 without a byte-order mark, told to the user
    QByteArray lineEnd = "\r\n"; // the header's: CR LF as Lodorin writes, or LF
    // The file decoded. The entries' values point into it: copies of the
    // collection share it, and nothing may change it.
    QString text;
    QList<CollectionEntry> entries; // in file order
    // Lines equal in every value to an earlier line of the same key: a run
    // continued after its list changed writes such lines. They are left out.
    int repeatedLines = 0;
    QString firstRepeat; // "登録番号 12345 の 25行目（10行目と同じ）"

    // The index in entries of the entry with this key; -1 when there is none.
    qsizetype find(QStringView key) const;
    // Appends the entry unless its key is taken: -1, or the index of the entry that has it.
    qsizetype add(CollectionEntry entry);
    void reserve(qsizetype count);

private:
    // Open addressing with each key's hash kept beside its index, so that a
    // look-up reads a key's text only when the hashes agree (QHash compares
    // the text of every key it passes).
    struct Slot
    {
        quint64 hash = 0;
        qsizetype index = -1; // -1: empty
    };
    qsizetype slotOf(QStringView key, quint64 hash) const;
    QList<Slot> table; // a power of two in size, at most half full
};

// The key of an entry, as columns of CsvHeader(mode).
// A lawyer: the registration number (登録番号), unique in the directory and
// kept for life, whatever else changes.
// An office of a legal corporation: the notification number (届出番号) with
// the office class (事務所区分) and the office name (事務所名). The number is
// the corporation's, shared by its main office and every branch, so alone it
// names no line; the class and name tell its offices apart and stay when an
// office moves, so a move shows as a change of address and telephone, not as
// one office gone and another new. An office renamed shows as both.
QList<int> KeyColumns(CsvMode mode);
// 氏名 or 法人名: who an entry is, beside its key.
int NameColumn(CsvMode mode);
// The key's values joined: equal for entries of the same key.
QString EntryKey(CsvMode mode, const LineValues &values);
// The key's column names for a message: "登録番号", "届出番号・事務所区分・事務所名".
QString KeyName(CsvMode mode);
// The key for a message: "登録番号 12345", "届出番号 0123・主たる法律事務所・○○法律事務所".
QString KeyText(CsvMode mode, const LineValues &values);

// Reads a Lodorin CSV file; on failure, a Japanese message naming the file
// and, where there is one, its line. Refused: a file missing, unreadable or
// far larger than any collection, a first line that is neither Lodorin
// header in UTF-8 nor in code page 932, bytes the encoding has no character
// for (UTF-8 once the header is in UTF-8), a line without the
// header's number of values or without its key, and two lines of one key
// whose values differ (there is no telling which one to compare).
std::variant<Collection, QString> ReadCollection(const QString &path);
