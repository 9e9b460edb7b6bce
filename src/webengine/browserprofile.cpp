#include "webengine/browserprofile.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineProfile>

namespace {

// Chromium runs the timers of a page it takes for hidden about once a second,
// and the run's pages are hidden to it whenever the window is minimized. Read
// when the engine starts, that is with the first profile.
void KeepPageTimersAtFullSpeed()
{
    constexpr char flag[] = "--disable-background-timer-throttling";
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(flag))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + ' ' + flag).trimmed());
}

} // namespace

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
        KeepPageTimersAtFullSpeed();
        webProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("Lodorin"));
        const QDir dir(folder);
        webProfile->setPersistentStoragePath(dir.filePath(QStringLiteral("Storage")));
        webProfile->setCachePath(dir.filePath(QStringLiteral("Cache")));
        // Session cookies too, so a passed access check outlives the program.
        webProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    return webProfile.get();
}
