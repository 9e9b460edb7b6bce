#pragma once

#include <QString>
#include <QStringList>

// The prefectures and their cities, read from the SQLite file beside the
// program. The connection opens read-only with the first query and stays open.
class AreaDatabase
{
public:
    explicit AreaDatabase(const QString &path);
    ~AreaDatabase();

    bool exists() const { return dbExists; }
    // areaIndex 0: the 47 prefectures; 1..47: the cities of that prefecture.
    // Throws std::runtime_error with the driver's text when the file cannot be read.
    QStringList areaNames(int areaIndex);

private:
    QString path;
    QString connectionName;
    bool dbExists = false;
};
