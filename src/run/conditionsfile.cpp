/*
 * Reads and writes a run's conditions and the directory's address in two ini files, with the
 * user's file layered over the shared one. LayeredIni asks the user's IniFile for each key and
 * passes the shared file's value as the fallback, so a user key wins and a missing one falls back
 * to the shared file, then to the default. Writes go only to the user's file, which is loaded
 * afresh so its other lines stay. Origin is read through the same layering, cut down to scheme,
 * host and port, and replaced by the default when it is not an http(s) address with a host.
 */
#include "conditionsfile.h"

#include "inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString config = QStringLiteral("Config");

// The user's file over the shared one, key by key.
class LayeredIni
{
public:
    explicit LayeredIni(const ConditionsFiles &files)
        : shared(files.shared)
        , user(files.user)
    {
    }
    bool exists() const { return shared.exists() || user.exists(); }
    QString readString(const QString &section, const QString &key) const
    {
        // IniFile returns the fallback only for a missing key, so an empty value in the user's
        // file still hides the shared one.
        return user.readString(section, key, shared.readString(section, key));
    }
    int readInteger(const QString &section, const QString &key, int fallback) const
    {
        // A user value that is not a decimal number counts as missing, so the shared file's
        // integer is used, and failing that the caller's fallback.
        return user.readInteger(section, key, shared.readInteger(section, key, fallback));
    }

private:
    const IniFile shared;
    const IniFile user;
};

} // namespace

ConditionsFiles ConditionsFiles::of(const QString &programFolder)
{
    const QDir userFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return {QDir(programFolder).filePath(QStringLiteral("db/bnx.ini")),
            userFolder.filePath(QStringLiteral("lodorin/bnx.ini"))};
}

ProgressRecords ConditionsFiles::progressRecords() const
{
    // The progress folder sits beside the user's bnx.ini, whatever folder that turns out to be.
    const QDir folder = QFileInfo(user).dir();
    return ProgressRecords(folder.filePath(QStringLiteral("progress")));
}

std::optional<Conditions> ReadConditions(const ConditionsFiles &files)
{
    const LayeredIni ini(files);
    if (!ini.exists())
        return std::nullopt;
    // Out-of-range values become 0 rather than being clamped: AreaSel 48 or -1 both read as 0.
    const auto inRange = [](int value, int most) { return value >= 0 && value <= most ? value : 0; };
    Conditions c;
    c.ctgrSel = inRange(ini.readInteger(config, "CtgrSel", 0), 1);
    c.areaSel = inRange(ini.readInteger(config, "AreaSel", 0), 47);
    c.chkCount = ini.readString(config, "ChkCount") == u"1";
    // Non-digits are dropped before the cut, so "12,345,678" becomes "12345678" and then "123456".
    c.count = ini.readString(config, "Count").remove(QRegularExpression(QStringLiteral("[^0-9]"))).left(6);
    c.sort = inRange(ini.readInteger(config, "Sort", 0), 5);
    c.category = ini.readString(config, "Category");
    c.area = ini.readString(config, "Area");
    // An unknown or missing encoding name falls back to code page 932.
    c.encoding = CsvEncodingNamed(ini.readString(config, "Encoding")).value_or(CsvEncoding::CodePage932);
    c.outputFolder = ini.readString(config, "OutputFolder").trimmed();
    // Only "~" alone or "~/" at the start is expanded; "~name" is kept as written.
    if (c.outputFolder == u"~" || c.outputFolder.startsWith(QStringLiteral("~/")))
        c.outputFolder = QDir::homePath() + c.outputFolder.mid(1);
    return c;
}

QList<int> CheckedItems(const QString &flags, qsizetype count)
{
    QList<int> checked;
    // Stops at the shorter of count and flags: flags "1011" with count 3 gives {0, 2}.
    for (int k = 0; k < count && k < flags.size(); ++k) {
        if (flags[k] == u'1')
            checked.append(k);
    }
    return checked;
}

Saved WriteConditions(const ConditionsFiles &files, const Conditions &c)
{
    // OutputFolder is not written, so a value written by hand in the user's file stays through the
    // save.
    IniFile ini(files.user);
    ini.writeString(config, "CtgrSel", QString::number(c.ctgrSel));
    ini.writeString(config, "AreaSel", QString::number(c.areaSel));
    ini.writeString(config, "ChkCount", c.chkCount ? "1" : "0");
    ini.writeString(config, "Count", c.count);
    ini.writeString(config, "Sort", QString::number(c.sort));
    ini.writeString(config, "Category", c.category);
    ini.writeString(config, "Area", c.area);
    ini.writeString(config, "Encoding", CsvEncodingName(c.encoding));
    return ini.save();
}

namespace {

QString OriginValue(const ConditionsFiles &files)
{
    return LayeredIni(files).readString("Site", "Origin");
}

bool IsUsableOrigin(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

} // namespace

QUrl ReadDirectoryOrigin(const ConditionsFiles &files)
{
    // Strict mode makes malformed text invalid rather than patched, so it falls to the default
    // below.
    const QUrl url(OriginValue(files), QUrl::StrictMode);
    if (!IsUsableOrigin(url))
        return QUrl(QString::fromLatin1(DefaultDirectoryOrigin));
    // Only the scheme, host and port are carried over; any path, query, fragment or user info in
    // the configured value is dropped, and a port of -1 (none given) adds no port.
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

std::optional<QString> UnusableDirectoryOrigin(const ConditionsFiles &files)
{
    const QString value = OriginValue(files);
    // A missing key also reads as empty here, so both cases give no value.
    if (value.isEmpty() || IsUsableOrigin(QUrl(value, QUrl::StrictMode)))
        return std::nullopt;
    return value;
}

QString UnusableOriginMessage(const QString &value)
{
    return QStringLiteral("db/bnx.ini の [Site] Origin の値が正しくありません。\n") + value
           + QStringLiteral("\nhttp または https のアドレスを指定してください。");
}
