#pragma once

#include "sitedata.h"

#include <QString>
#include <QStringList>

// The directory's pages as the program reads them: markers on lines of their
// own, values on the line after their labels, with the chrome of a real site.
namespace SitePages {

QString topPage();
// fieldClass: the search field's class; the program looks for "input inputL".
QString searchForm(int mode, const QString &fieldClass);
QString challenge(const QString &formPath);

struct ResultList
{
    int mode = 0;
    QStringList ids;        // every hit, in result order
    int page = 1;           // from 1
    int perPage = 20;
    QString origin;         // "http://127.0.0.1:PORT", for the detail addresses
    QString path;           // the list's own path
    QStringList queryItems; // the list's query items, raw, without page
    QString strayNextLink;  // not empty: the 次へ link of page 2 leads there instead
    bool nextLeadsBack = false; // the 次へ link of page 2 leads back to page 1
    bool nextRepeatsPage = false; // the 次へ link of page 2 leads to page 2 again, with v= one more
    int repeatedEntriesPage = 0; // >= 2: this page lists the page before's entries, each address with from=listN added
};
QString resultList(const SiteData &data, const ResultList &list);

// fillerSeed > 0: the page carries the real directory's bulk of scripts and menus (see PageFiller).
QString lawyerDetail(const Lawyer &lawyer, quint32 fillerSeed = 0);
QString corporationDetail(const Corporation &corporation, quint32 fillerSeed = 0);
QString errorPage(int status);
// The short page a busy site answers with (HTTP 503 or 429), outside the frame.
QString busyPage();
// A page of the site's own that holds no detail table, answered with 200.
QString maintenancePage();
// Markup that asks origin for a frame, an image, a script and data as the page
// loads, and a link to it (id "foreignLink"), as a page with outside content has.
QString foreignRequests(const QString &origin);

// A script that tries to reach origin past the browser: a service worker, a
// shared and a dedicated worker (hostileWorker(), served at /hostile-sw.js and
// /hostile-worker.js), same-origin addresses that redirect there
// (/hostile-bounce), a beacon, a WebSocket, WebTransport, and WebRTC with STUN
// and TURN (UDP and TCP) at its host and port. window.hostileTried lists what
// it tried.
QString hostileRequests(const QString &origin);
// The script of those workers: it asks origin and /hostile-bounce, again and again.
QString hostileWorker(const QString &origin);
// A script that, 100 ms after it runs, replaces the page with address, as a page's own script navigates.
QString scriptMove(const QString &address);
// A script that writes console messages which would clear a terminal, set its
// title and forge Lodorin's last line.
QString consoleNoise();

} // namespace SitePages
