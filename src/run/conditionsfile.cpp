#include "conditionsfile.h"

#include "inifile.h"

namespace {
const QString config = QStringLiteral("Config");
}

std::optional<Conditions> ReadConditions(const QString &iniPath)
{
    const IniFile ini(iniPath);
    if (!ini.exists())
        return std::nullopt;
    Conditions c;
    c.ctgrSel = ini.readInteger(config, "CtgrSel", 0);
    c.areaSel = ini.readInteger(config, "AreaSel", 0);
    c.chkCount = ini.readString(config, "ChkCount") == u"1";
    c.count = ini.readString(config, "Count");
    c.sort = ini.readInteger(config, "Sort", 0);
    c.category = ini.readString(config, "Category");
    c.area = ini.readString(config, "Area");
    return c;
}

bool WriteConditions(const QString &iniPath, const Conditions &c)
{
    IniFile ini(iniPath);
    ini.writeString(config, "CtgrSel", QString::number(c.ctgrSel));
    ini.writeString(config, "AreaSel", QString::number(c.areaSel));
    ini.writeString(config, "ChkCount", c.chkCount ? "1" : "0");
    ini.writeString(config, "Count", c.count);
    ini.writeString(config, "Sort", QString::number(c.sort));
    ini.writeString(config, "Category", c.category);
    ini.writeString(config, "Area", c.area);
    return ini.save();
}

namespace {

QString OriginValue(const QString &iniPath)
{
    return IniFile(iniPath).readString("Site", "Origin");
}

bool IsUsableOrigin(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

} // namespace

QUrl ReadDirectoryOrigin(const QString &iniPath)
{
    const QUrl url(OriginValue(iniPath), QUrl::StrictMode);
    if (!IsUsableOrigin(url))
        return QUrl(QString::fromLatin1(DefaultDirectoryOrigin));
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

std::optional<QString> UnusableDirectoryOrigin(const QString &iniPath)
{
    const QString value = OriginValue(iniPath);
    if (value.isEmpty() || IsUsableOrigin(QUrl(value, QUrl::StrictMode)))
        return std::nullopt;
    return value;
}
