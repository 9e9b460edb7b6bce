#pragma once

#include "extraction/csvoutput.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// How a collection's text is stored; the change list is written the same way.
// A file is UTF-8 when it begins with a byte-order mark, else code page 932.
enum class TextEncoding { CodePage932, Utf8 };

struct CollectionEntry
{
    QStringList values; // one per column of the header
    int line = 0; // where it starts in the file, the header being line 1
};

// One Lodorin CSV file read back: its category, its form, one entry per key.
struct Collection
{
    QString path; // as given, for messages
    CsvMode mode = CsvMode::Lawyer;
    TextEncoding encoding = TextEncoding::CodePage932;
    QByteArray lineEnd = "\r\n"; // the header's: CR LF as Lodorin writes, or LF
    QList<CollectionEntry> entries; // in file order
    QHash<QString, qsizetype> byKey; // EntryKey to index in entries
    // Lines equal in every value to an earlier line of the same key: a run
    // continued after its list changed writes such lines. They are left out.
    int repeatedLines = 0;
    QString firstRepeat; // "登録番号 12345 の 25行目（10行目と同じ）"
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
QString EntryKey(CsvMode mode, const QStringList &values);
// The key's column names for a message: "登録番号", "届出番号・事務所区分・事務所名".
QString KeyName(CsvMode mode);
// The key for a message: "登録番号 12345", "届出番号 0123・主たる法律事務所・○○法律事務所".
QString KeyText(CsvMode mode, const QStringList &values);

// Reads a Lodorin CSV file; on failure, a Japanese message naming the file
// and, where there is one, its line. Refused: a file missing or unreadable,
// a first line that is neither Lodorin header, bytes the encoding has no
// character for, a line without the header's number of values or without
// its key, and two lines of one key whose values differ (there is no telling
// which one to compare).
std::variant<Collection, QString> ReadCollection(const QString &path);
