#include "webengine/browserprofile.h"

#include "webengine/cookiebridge.h"
#include "webengine/engineswitches.h"
#include "webengine/pageconfinement.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

BrowserProfile::BrowserProfile(const QString &folder)
    : folder(folder)
    , confinement(std::make_unique<PageConfinement>())
{
}

BrowserProfile::~BrowserProfile()
{
    // The bridge listens to both stores; the profiles go after it, the
    // interceptor after the profile that uses it.
    bridge.reset();
    checkProfile.reset();
    hiddenProfile.reset();
}

QString BrowserProfile::defaultStoragePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("lodorin/browser"));
}

QWebEngineProfile *BrowserProfile::hiddenPages(const QUrl &origin) const
{
    confinement->setOrigin(origin);
    return hidden();
}

QWebEngineProfile *BrowserProfile::hidden() const
{
    if (!hiddenProfile) {
        const QDir dir(folder);
        AddEngineSwitches();
        hiddenProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("Lodorin"));
        // Session cookies too, so a passed access check outlives the program.
        // Set before the folder: every setting restarts the engine's network
        // side, and one that read the folder under the default policy
        // would delete the stored session cookies.
        hiddenProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        hiddenProfile->setCachePath(dir.filePath(QStringLiteral("Cache")));
        hiddenProfile->setPersistentStoragePath(dir.filePath(QStringLiteral("Storage")));
        confinement->confine(hiddenProfile.get());
    }
    return hiddenProfile.get();
}

QWebEngineProfile *BrowserProfile::accessCheck() const
{
    if (!checkProfile) {
        QWebEngineProfile *pages = hidden(); // it starts the engine with Lodorin's switches
        checkProfile = std::make_unique<QWebEngineProfile>(); // off the record
        bridge = std::make_unique<CookieBridge>(checkProfile->cookieStore(), pages->cookieStore());
    }
    return checkProfile.get();
}
