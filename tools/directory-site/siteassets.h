#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a busy public site's pages bring along besides their markup, all served
// with "Cache-Control: no-store" so a browser asks for them every time.
namespace SiteAssets {

struct Asset
{
    QByteArray contentType, body;
};

// A page in the shared frame (SitePages) with an icon, a stylesheet (which
// brings a web font and a background image), a prefetched page and a script in
// its head, and a logo at the start of its body. Other markup comes back as it is.
QByteArray withAssets(const QByteArray &page);
// The files those pages ask for under /assets/, and /favicon.ico.
std::optional<Asset> pageAsset(const QString &path);

// A frame and a script that, once the page has loaded, fetch
// /assets/data.json?n=1 to 30 one after another and meanwhile load
// /assets/frame.html?n=1 to 20 into the frame one after another.
QString chattyRequests();
// The two files that script asks for.
std::optional<Asset> chattyAsset(const QString &path);

} // namespace SiteAssets
