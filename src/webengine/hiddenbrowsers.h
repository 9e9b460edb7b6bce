#pragma once

#include "driving/browser.h"

#include <QUrl>

#include <functional>

class BrowserProfile;
class QWidget;

// The browsers of a run as a window or the command line gets them: they live
// inside host, a shown window, and stay until it goes.
using BrowserFactory = std::function<BrowserMaker(QWidget *host, const QUrl &origin)>;

// Qt WebEngine views on the profile's hidden pages, placed in host just
// outside its visible area, where the browser controls always sat. The
// profile must outlive them.
BrowserFactory HiddenBrowsers(const BrowserProfile &profile);
