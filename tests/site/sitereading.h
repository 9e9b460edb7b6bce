#pragma once

// How the program's readers take the imitation site's pages, and the small
// site most of its tests start.
#include "directorysite.h"
#include "sitefetch.h"

#include "extraction/pagetext.h"
#include "extraction/texthelpers.h"

#include <QString>

// The page as the program's readers get it from the page-text script.
inline QString pageText(const QString &markup)
{
    return PageTextAsRead(markup).value_or(QString());
}

// What the search-form step looks for first: a challenge line.
inline bool isChallenge(const QString &markup)
{
    for (const QString &line : SplitLines(markup))
        if (Trim(line).startsWith(u"<div ") && LineContains(line, QStringLiteral("g-recaptcha\"")))
            return true;
    return false;
}

inline bool hasSearchField(const QString &markup)
{
    return markup.contains(QStringLiteral("class=\"input inputL\""));
}

// Searches every member class, everywhere.
inline QString everyone(int mode)
{
    return mode == 0 ? QStringLiteral("/general_search/result?kubun%5B%5D=0&kubun%5B%5D=1&kubun%5B%5D=2&address=")
                     : QStringLiteral("/general_search/corporate_result?kubun%5B%5D=0&kubun%5B%5D=1&kubun%5B%5D=2&address=");
}

inline SiteOptions smallSite()
{
    SiteOptions options;
    options.lawyers = 50;
    options.corporations = 10;
    return options;
}
