#pragma once

#include <QString>

#include <memory>

class QWebEngineProfile;

// The one browser profile of the program: cookies and site data in a user-data
// folder shared by every view, so what the access check stores is seen by the
// hidden browsers too.
//
// Create it before any view and delete it after every view and page that uses
// it: Qt WebEngine leaves a page on a deleted profile broken. Cookies reach the
// folder when the profile is deleted (otherwise only about every 30 s), so the
// program must leave through its event loop, also on SIGTERM and SIGINT.
// Two processes on one folder spoil it without an error: one folder, one process.
class BrowserProfile
{
public:
    explicit BrowserProfile(const QString &folder = defaultStoragePath());
    ~BrowserProfile();
    BrowserProfile(const BrowserProfile &) = delete;
    BrowserProfile &operator=(const BrowserProfile &) = delete;

    // "bds.exe.WebView2" in the user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
    static QString defaultStoragePath();

    // Made on first use, so a window can appear before the browser engine starts.
    QWebEngineProfile *profile() const;

private:
    QString folder;
    mutable std::unique_ptr<QWebEngineProfile> webProfile;
};
