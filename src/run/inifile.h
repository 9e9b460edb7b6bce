#pragma once

#include "platform/privatefile.h"

#include <QString>
#include <QStringList>

// A Windows-style ini file: sections in brackets, key=value lines, names
// compared without letter case, CR LF or LF line ends. Lines it does not
// touch (comments, other sections and keys) are kept as they stand.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    bool exists() const;
    QString readString(const QString &section, const QString &key, const QString &fallback = {}) const;
    // A value that does not read as a decimal number counts as missing.
    int readInteger(const QString &section, const QString &key, int fallback) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    // Writes the file with CR LF line ends. False when the system refuses.
    Saved save() const;

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;

    QString path;
    QStringList lines;
    bool found = false;
};
