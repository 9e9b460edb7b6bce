#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The user's conditions as kept in db/bnx.ini, section Config.
struct Conditions
{
    int ctgrSel = 0;   // category: 0 lawyers, 1 legal corporations
    int areaSel = 0;   // 0 all prefectures, 1..47 one prefecture
    bool chkCount = false;
    QString count;     // start position
    int sort = 0;      // output order 0..5
    QString category;  // one "1" or "0" per member-class item
    QString area;      // the same for the area items
};

// No value when the file does not exist. Missing keys take their defaults.
std::optional<Conditions> ReadConditions(const QString &iniPath);
// False when the system refuses the write. Other keys of the file stay.
bool WriteConditions(const QString &iniPath, const Conditions &conditions);

// The directory's scheme and host: section Site, key Origin, never written
// by the program. Anything but an http(s) address with a host gives the default.
QUrl ReadDirectoryOrigin(const QString &iniPath);
// The Origin value when it is there but no http(s) address with a host; no
// value when it is usable, missing or empty.
std::optional<QString> UnusableDirectoryOrigin(const QString &iniPath);
inline const char *const DefaultDirectoryOrigin = "https://www.nichibenren.or.jp";
