/*
 * Keeps an ini file as its list of lines, read once in the constructor, and edits that list in
 * place so lines it does not touch are written back as they were. Reads and writes find a section
 * header by case-insensitive name, then a key within the lines up to the next header; save writes
 * the whole list at once. A file that cannot be opened counts as absent and starts with no lines,
 * so writes build it from nothing.
 */
#include "inifile.h"

#include "platform/privatefile.h"

#include <QFile>

namespace {

QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isSection(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

QString keyOf(const QString &line)
{
    const int eq = line.indexOf(u'=');
    // The key is whatever comes before the first '=', trimmed; a line without '=' has no key.
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

} // namespace

IniFile::IniFile(const QString &path)
    : path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    found = true;
    QString text = QString::fromUtf8(file.readAll());
    // Dropping every CR makes CR LF and LF files split alike.
    text.remove(u'\r');
    lines = text.split(u'\n');
    // The trailing line end leaves an empty last element; dropping it keeps save from adding a
    // blank line on each round trip.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

bool IniFile::exists() const
{
    return found;
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < lines.size(); ++i) {
        // The first matching header wins; a later section of the same name is never read or
        // written.
        if (isSection(lines[i]) && sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    for (int i = sectionLine + 1; i < lines.size() && !isSection(lines[i]); ++i) {
        const QString t = lines[i].trimmed();
        // A commented-out ";Key=value" line is not taken for the key.
        if (t.startsWith(u';'))
            continue;
        if (keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    if (k < 0)
        return fallback;
    // Everything after the first '=' is the value, so a value may itself contain '='.
    QString value = lines[k].mid(lines[k].indexOf(u'=') + 1).trimmed();
    // Like the Windows profile functions: one pair of enclosing quotes is dropped.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInteger(const QString &section, const QString &key, int fallback) const
{
    bool ok = false;
    // Base 10 with ok: "12abc" and an empty value both fail and give the fallback.
    const int value = readString(section, key).toInt(&ok, 10);
    return ok ? value : fallback;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + u'=' + value;
    int s = findSection(section);
    if (s < 0) {
        // A blank line is put before a new section unless the file is empty or already ends in a
        // blank line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(line);
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        lines[k] = line;
        return;
    }
    int end = s + 1;
    while (end < lines.size() && !isSection(lines[end]))
        ++end;
    // A new key goes before the section's trailing blank lines, so the blank line that separates
    // it from the next header stays in place.
    while (end > s + 1 && lines[end - 1].trimmed().isEmpty())
        --end;
    lines.insert(end, line);
}

Saved IniFile::save() const
{
    // Every line, the last one included, ends in CR LF.
    return SaveWhole(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}
