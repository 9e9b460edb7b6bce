#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The prefectures and their cities, read from the SQLite file beside the
// program. The connection opens read-only with the first query and stays open.
class AreaDatabase
{
public:
    explicit AreaDatabase(const QString &path);
    // db/bnx_data.db beside the program.
    static QString besideProgram(const QString &programFolder);
    ~AreaDatabase();

    bool exists() const { return dbExists; }
    // areaIndex 0: the 47 prefectures; 1..47: the cities of that prefecture.
    // No value when the file cannot be read as the area database.
    std::optional<QStringList> areaNames(int areaIndex);
    // What the user is told when it cannot be read.
    static QString unreadableText() { return QStringLiteral("DBファイルの設定が正しくありません。\n管理者に確認してください。"); }

private:
    QString path;
    QString connectionName;
    bool dbExists = false;
};
