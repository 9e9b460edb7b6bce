#pragma once

#include "collectionfile.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

enum class ChangeKind { Added, Removed, Changed };

// One entry that differs between two collections.
struct Change
{
    ChangeKind kind = ChangeKind::Added;
    QStringList earlier; // the entry's values in the earlier file; empty when Added
    QStringList later; // in the later file; empty when Removed
    QList<int> columns; // Changed: the columns whose value differs, in header order
};

struct ChangeList
{
    CsvMode mode = CsvMode::Lawyer;
    QList<Change> changes; // 新規, then 抹消, then 変更, each in key order
    int count(ChangeKind kind) const;
};

// What changed from earlier to later, two collections of one category.
// Keys and values are compared as they are, except that between a code page
// 932 file and a UTF-8 one they count as equal when their code page 932 forms
// are: the one file could hold no more than that. (Two keys of the UTF-8 file
// that differ only in characters code page 932 lacks then count as one, the
// first of them.)
ChangeList CompareCollections(const Collection &earlier, const Collection &later);

// The change list's columns. A line per 新規 or 抹消 entry and a line per
// changed column of a 変更 entry, so that a spreadsheet filter on 種別 or
// 項目 ("every new telephone number") gives whole answers and 変更前 and
// 変更後 sit side by side; every line then carries the entry itself (its
// later values, the earlier ones for 抹消), so that each line still reads
// on its own once filtered or sorted.
// Lawyers:      種別, 登録番号, 氏名, 項目, 変更前, 変更後, then the other columns of the file.
// Corporations: 種別, 届出番号, 事務所区分, 事務所名, 法人名, 項目, 変更前, 変更後, then the others.
QStringList ChangeListHeader(CsvMode mode);
QList<QStringList> ChangeListRows(const ChangeList &list);
// The whole file: the header and the rows quoted as Lodorin writes them,
// in the encoding and with the line ends given (UTF-8 with its byte-order mark).
QByteArray ChangeListBytes(const ChangeList &list, CsvEncoding encoding, const QByteArray &lineEnd);

QString ChangeKindName(ChangeKind kind); // 新規, 抹消, 変更
