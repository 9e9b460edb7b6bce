#include "siteassets.h"

namespace {

const QByteArray html = "text/html; charset=utf-8";

// A valid 1×1 transparent PNG.
QByteArray png()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
}

// An icon file holding that PNG as its one 1×1 image, 32 bits a pixel.
QByteArray ico()
{
    const QByteArray image = png();
    QByteArray icon("\0\0\1\0\1\0" // reserved, type icon, one image
                    "\1\1\0\0\1\0\x20\0", 14); // 1×1, no palette, one plane, 32 bits
    for (quint32 value : {quint32(image.size()), quint32(22)}) // image size, then its offset
        for (int shift = 0; shift < 32; shift += 8)
            icon += char((value >> shift) & 0xFF);
    return icon + image;
}

// The stylesheet comes after the frame's own style, so its body rule wins and
// the page's text needs the web font.
const QByteArray styleSheet = R"(@font-face {
  font-family: "LodorinSite";
  src: url("/assets/site.woff2") format("woff2");
}
body {
  font-family: "LodorinSite", sans-serif;
  background: #fff url("/assets/back.png") repeat;
}
)";

// A tiny page, as a frame or a prefetch gets it.
QByteArray tinyPage(const char *title)
{
    return QByteArray("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>") + title
         + "</title></head><body></body></html>\n";
}

} // namespace

namespace SiteAssets {

// Hooks on lines only the shared frame has; a page without them is left alone.
QByteArray withAssets(const QByteArray &page)
{
    const QByteArray dataIcon = "<link rel=\"icon\" href=\"data:,\">\n";
    const QByteArray bodyStart = "<body class=\"pageBody\">\n";
    const qsizetype icon = page.indexOf(dataIcon), headEnd = page.indexOf("</head>"), body = page.indexOf(bodyStart);
    if (icon < 0 || headEnd < icon || body < headEnd)
        return page;
    QByteArray result = page;
    result.insert(body + bodyStart.size(), "<img src=\"/assets/logo.png\" alt=\"\">\n");
    result.insert(headEnd, "<link rel=\"stylesheet\" href=\"/assets/site.css\">\n"
                           "<link rel=\"prefetch\" href=\"/assets/next.html\">\n"
                           "<script src=\"/assets/site.js\"></script>\n");
    result.replace(icon, dataIcon.size(), "<link rel=\"icon\" href=\"/assets/favicon.ico\">\n");
    return result;
}

std::optional<Asset> pageAsset(const QString &path)
{
    if (path == u"/assets/site.css")
        return Asset{"text/css; charset=utf-8", styleSheet};
    // It leaves the page's markup and address as they are.
    if (path == u"/assets/site.js")
        return Asset{"text/javascript; charset=utf-8", "window.siteAssetsLoaded = true;\n"};
    if (path == u"/assets/favicon.ico" || path == u"/favicon.ico")
        return Asset{"image/x-icon", ico()};
    if (path == u"/assets/logo.png" || path == u"/assets/back.png")
        return Asset{"image/png", png()};
    // A signature and a flavour: enough for the browser to fetch, not to draw with.
    if (path == u"/assets/site.woff2")
        return Asset{"font/woff2", QByteArray("wOF2\0\1\0\0", 8)};
    if (path == u"/assets/next.html")
        return Asset{html, tinyPage("次のページ")};
    return std::nullopt;
}

// The frame is navigated with location.replace, so the page's markup and its
// history stay as they were.
QString chattyRequests()
{
    return QStringLiteral(R"(<iframe id="chattyFrame" title="お知らせ" src="about:blank"></iframe>
<script>
(function () {
  var fetches = 30, frameLoads = 20;
  function fetchData(n) {
    if (n > fetches)
      return;
    fetch('/assets/data.json?n=' + n).then(function (r) { return r.text(); })
      .catch(function () {}).then(function () { fetchData(n + 1); });
  }
  function loadFrame(n) {
    if (n > frameLoads)
      return;
    var frame = document.getElementById('chattyFrame');
    frame.onload = function () { loadFrame(n + 1); };
    frame.contentWindow.location.replace('/assets/frame.html?n=' + n);
  }
  function start() { fetchData(1); loadFrame(1); }
  if (document.readyState === 'complete')
    start();
  else
    window.addEventListener('load', start);
})();
</script>
)");
}

std::optional<Asset> chattyAsset(const QString &path)
{
    if (path == u"/assets/data.json")
        return Asset{"application/json", "{\"notices\":[]}\n"};
    if (path == u"/assets/frame.html")
        return Asset{html, tinyPage("お知らせ")};
    return std::nullopt;
}

} // namespace SiteAssets
