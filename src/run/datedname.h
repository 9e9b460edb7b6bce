#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Names that carry a collection's date, so that each month's file has its own:
// "{date}" in the name a run is asked for stands for the date it starts,
// written YYYY-MM-DD (弁護士リスト_{date}.csv → 弁護士リスト_2026-05-01.csv).
namespace DatedName {

inline const QString placeholder = QStringLiteral("{date}");

bool hasPlaceholder(const QString &path);
// path with every {date} replaced by date.
QString filled(const QString &path, QDate date);
// Whether path is pattern with one date in place of its {date}: the file a
// run of that pattern started on that day.
bool fills(const QString &pattern, const QString &path);

// A file name split at the date it carries: its last YYYY-MM-DD that is a
// real date.
struct Parts
{
    QString before; // the folder and the name up to the date
    QDate date;
    QString after;  // the rest of the name, ".csv" included
};
std::optional<Parts> split(const QString &path);

} // namespace DatedName
