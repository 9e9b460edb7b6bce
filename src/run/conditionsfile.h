#pragma once

#include "extraction/csvoutput.h"
#include "run/progressrecords.h"
#include "platform/privatefile.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Where the conditions live: the user's own bnx.ini, which the program saves,
// over an optional bnx.ini in db/ beside the program, which it only reads and
// which gives every user the starting conditions and the directory's address.
struct ConditionsFiles
{
    QString shared; // db/bnx.ini beside the program
    QString user;   // bnx.ini in $XDG_CONFIG_HOME/lodorin, by default ~/.config/lodorin

    static ConditionsFiles of(const QString &programFolder);
    // Beside the user's conditions, in the folder progress: how far each
    // interrupted run came, one record for each set of conditions.
    ProgressRecords progressRecords() const;
};

// The user's conditions as kept in bnx.ini, section Config.
struct Conditions
{
    int ctgrSel = 0;   // category: 0 lawyers, 1 legal corporations
    int areaSel = 0;   // 0 all prefectures, 1..47 one prefecture
    bool chkCount = false;
    QString count;     // start position
    int sort = 0;      // output order 0..5
    QString category;  // one "1" or "0" per member-class item
    QString area;      // the same for the area items
    // The file type chosen last in the save dialog, which offers it first.
    CsvEncoding encoding = CsvEncoding::CodePage932;
    // Where "lodorin collect" without --output writes, a dated file a month:
    // the timer's folder. Written by hand (~/ for the home folder), never by the program.
    QString outputFolder;
};

// No value when neither file exists. A key of the user's file wins over the
// shared one; keys missing from both, and values out of range (only an edited
// file has them), take their defaults; the start position keeps its digits only.
std::optional<Conditions> ReadConditions(const ConditionsFiles &files);
// The indexes of the items, among count, that a flag text checks.
QList<int> CheckedItems(const QString &flags, qsizetype count);
// Into the user's file, its folder made when needed; says why when the system
// refuses the write. Other keys of the file stay.
Saved WriteConditions(const ConditionsFiles &files, const Conditions &conditions);

// The directory's scheme and host: section Site, key Origin (the user's file
// first), never written by the program. Anything but an http(s) address with
// a host gives the default.
QUrl ReadDirectoryOrigin(const ConditionsFiles &files);
// The Origin value when it is there but no http(s) address with a host; no
// value when it is usable, missing or empty.
std::optional<QString> UnusableDirectoryOrigin(const ConditionsFiles &files);
// What the user is told of such a value.
QString UnusableOriginMessage(const QString &value);
inline const char *const DefaultDirectoryOrigin = "https://www.nichibenren.or.jp";
