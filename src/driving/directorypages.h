#pragma once

#include "extraction/csvoutput.h"

#include <QString>
#include <QStringList>
#include <QDateTime>
#include <QUrl>

#include <optional>

// The directory's pages as the page steps know them: where its search forms
// are, how its result pages are ordered and told apart, the scripts that fill
// a search form, and its access-check page.

QUrl SearchFormUrl(const QUrl &origin, CsvMode mode);

// An http(s) address on the origin's scheme, host and port.
bool SameOrigin(const QUrl &url, const QUrl &origin);

// What the first result page's address is given to show the list in another
// order (0 to 5, the order of the window's choices; 0 adds nothing).
QString SortSuffix(int sortIndex);

// The page a detail address brought is that address: the same but for a
// fragment or a closing slash. A redirect or a page's own move elsewhere is not.
bool SameDetailAddress(const QUrl &shown, const QUrl &requested);

// A result page's address as the directory means it: its query items in any
// order, the first page with or without "page=1".
QStringList ResultPageKey(const QUrl &address);

// The wait a Retry-After header asks for (seconds, or an HTTP date, as of
// now); no value for a header that says neither.
std::optional<qint64> RetryAfterMs(const QString &value, const QDateTime &now);

// The access check put up in place of a search form.
bool IsChallengePage(const QStringList &lines);

// The scripts that tick the member class at index entry of the form, write the
// area and submit.
QStringList SearchFormScripts(int entry, const QString &area);

// Writes area into the search field as a JavaScript string literal,
// so no area text can change what the script does.
QString SearchFieldScript(const QString &area);
