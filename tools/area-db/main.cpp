// lodorin-area-db PREFECTURES.csv MUNICIPALITIES.csv OUTPUT.db
// Builds the area database: T00_AREA (47 prefectures) and T01_CITY (their
// municipalities, CityID being the local-government code, so it orders them).
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

// Skips the first line, then returns every non-empty line split on each comma, with no quoting, so
// a field can't hold a comma. It throws if the file can't be opened or any line has a field count
// other than columns.
QList<QStringList> readCsv(const QString &path, int columns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("cannot read " + path).toStdString());
    QTextStream in(&file);
    in.readLine(); // header
    QList<QStringList> rows;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u',');
        if (fields.size() != columns)
            throw std::runtime_error(("bad line in " + path + ": " + line).toStdString());
        rows.append(fields);
    }
    return rows;
}

// Turns a failed statement into an exception carrying the driver's error text, so main's single
// catch reports it and exits with 1.
void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A wrong argument count exits with 2, apart from the 1 used for every failure after this
    // point.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: lodorin-area-db PREFECTURES.csv MUNICIPALITIES.csv OUTPUT.db\n");
        return 2;
    }
    try {
        // Both inputs are read and checked before the output is removed, so a malformed CSV leaves
        // an existing database file untouched.
        const auto prefectures = readCsv(args[1], 2);
        const auto cities = readCsv(args[2], 4);
        // Starting from a fresh file means the CREATE TABLE statements never meet tables from an
        // earlier run.
        QFile::remove(args[3]);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(args[3]);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery query(db);
        // All creates and inserts run in one transaction, and the commit is reached only if none
        // of them threw.
        db.transaction();
        query.prepare("CREATE TABLE T00_AREA (AreaID INTEGER PRIMARY KEY, AreaName TEXT NOT NULL)");
        exec(query);
        query.prepare("CREATE TABLE T01_CITY (AreaID INTEGER NOT NULL, CityID INTEGER NOT NULL, "
                      "CityName TEXT NOT NULL, PRIMARY KEY (AreaID, CityID))");
        exec(query);
        query.prepare("INSERT INTO T00_AREA (AreaID, AreaName) VALUES (?, ?)");
        for (const QStringList &row : prefectures) {
            // A duplicate AreaID, or later a duplicate (AreaID, CityID) pair, breaks the primary
            // key, so exec throws and the tool exits with 1.
            query.bindValue(0, row[0].toInt());
            query.bindValue(1, row[1]);
            exec(query);
        }
        query.prepare("INSERT INTO T01_CITY (AreaID, CityID, CityName) VALUES (?, ?, ?)");
        for (const QStringList &row : cities) {
            query.bindValue(0, row[0].toInt());
            query.bindValue(1, row[1].toInt());
            // Column 2 of the municipality file is read and checked for count but not stored;
            // column 3 is the name.
            query.bindValue(2, row[3]);
            exec(query);
        }
        db.commit();
        std::printf("%lld prefectures, %lld municipalities\n", qlonglong(prefectures.size()), qlonglong(cities.size()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lodorin-area-db: %s\n", e.what());
        return 1;
    }
    return 0;
}
