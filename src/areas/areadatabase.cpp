/*
 * Reads the prefecture and city names from an SQLite file, opening it lazily under a Qt connection
 * name unique to each object. The first areaNames call registers the connection read-only, later
 * calls reuse it while it stays open, and the destructor closes and removes it.
 */
#include "areadatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

// The address in the name keeps two live objects from sharing one Qt connection; dbExists is taken
// only here, so exists() does not notice the file appearing later.
AreaDatabase::AreaDatabase(const QString &path)
    : path(path)
    , connectionName(QStringLiteral("area-%1").arg(quintptr(this)))
    , dbExists(QFileInfo(path).isFile())
{
}

QString AreaDatabase::besideProgram(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("db/bnx_data.db"));
}

AreaDatabase::~AreaDatabase()
{
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

std::optional<QStringList> AreaDatabase::areaNames(int areaIndex)
{
    if (!QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // A failed open yields no value and leaves the connection closed, so the next call tries
    // again.
    if (!db.isOpen() && !db.open())
        return std::nullopt;

    QSqlQuery query(db);
    // Any index of zero or below lists the prefectures.
    if (areaIndex <= 0) {
        query.prepare(QStringLiteral("SELECT AreaName FROM T00_AREA ORDER BY AreaID"));
    } else {
        query.prepare(QStringLiteral(
            "SELECT CityName As AreaName FROM T01_CITY WHERE AreaID = ? ORDER BY AreaID, CityID"));
        query.addBindValue(areaIndex);
    }
    if (!query.exec())
        return std::nullopt;
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}
