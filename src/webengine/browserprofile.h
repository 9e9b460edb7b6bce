#pragma once

#include <QString>

#include <memory>

class CookieBridge;
class PageConfinement;
class QUrl;
class QWebEngineProfile;

// The program's two browser profiles:
// - the hidden pages': confined to the directory's origin (see
//   PageConfinement), with cookies and site data in the folder, so a passed
//   access check outlives the program;
// - the access-check window's: unrestricted and off the record, so it starts
//   empty at each program start. Every cookie it receives is carried to the
//   hidden pages' profile as it comes; since Qt WebEngine 6.4 cannot list a
//   store's cookies, an empty start means none of its cookies is left behind.
// A profile-wide rule cannot tell the window from the hidden pages by the
// address they show, hence two profiles.
//
// Create a profile before any view on it and delete it after every view and
// page that uses it: Qt WebEngine leaves a page on a deleted profile broken.
// Cookies reach the folder when the profile is deleted (otherwise only about
// every 30 s), so the program must leave through its event loop, also on
// SIGTERM and SIGINT. Two processes on one folder spoil it without an error:
// one folder, one process.
class BrowserProfile
{
public:
    explicit BrowserProfile(const QString &folder = defaultStoragePath());
    ~BrowserProfile();
    BrowserProfile(const BrowserProfile &) = delete;
    BrowserProfile &operator=(const BrowserProfile &) = delete;

    // "lodorin/browser" in the user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
    static QString defaultStoragePath();

    // The hidden pages' profile, from now on confined to origin (scheme, host
    // and port). Each profile is made on first use, so a window can appear
    // before the browser engine starts.
    QWebEngineProfile *hiddenPages(const QUrl &origin) const;
    // The access-check window's profile.
    QWebEngineProfile *accessCheck() const;

private:
    QWebEngineProfile *hidden() const;

    QString folder;
    std::unique_ptr<PageConfinement> confinement;
    mutable std::unique_ptr<QWebEngineProfile> hiddenProfile;
    mutable std::unique_ptr<QWebEngineProfile> checkProfile;
    mutable std::unique_ptr<CookieBridge> bridge;
};
