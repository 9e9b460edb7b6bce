#include "webengine/browserprofile.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineProfile>

BrowserProfile::BrowserProfile(const QString &folder)
    : folder(folder)
{
}

BrowserProfile::~BrowserProfile() = default;

QString BrowserProfile::defaultStoragePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("bds.exe.WebView2"));
}

QWebEngineProfile *BrowserProfile::profile() const
{
    if (!webProfile) {
        webProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("Lodorin"));
        const QDir dir(folder);
        webProfile->setPersistentStoragePath(dir.filePath(QStringLiteral("Storage")));
        webProfile->setCachePath(dir.filePath(QStringLiteral("Cache")));
        // Session cookies too, so a passed access check outlives the program.
        webProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    return webProfile.get();
}
