#pragma once

#include "extraction/csvoutput.h"

#include <QString>
#include <QStringList>

// The smallest pages that carry the markers the page steps look for, at the
// scripted directory "https://directory.test".
namespace PageMarkup {

inline const QString origin = QStringLiteral("https://directory.test");
inline const QString pageTextScript = QStringLiteral("encodeURI(document.documentElement.outerHTML)");

QString resultUrl(int page = 1);
QString detail(int id);

QString searchForm();
// A page holding line, such as the access check's reCAPTCHA block.
QString challenge(const QString &line = QStringLiteral("<div class=\"g-recaptcha\" data-sitekey=\"k\"></div>"));
// hits < 0: no count block. nextHref: the link to the following page, if any.
QString resultList(int hits, const QStringList &addresses, const QString &nextHref = QString(),
                   CsvMode mode = CsvMode::Lawyer);
// number: the 登録番号, none when empty.
QString lawyer(const QString &name, const QString &number = QString());
// A corporation with two offices, 本店 and 支店.
QString corporation();

} // namespace PageMarkup
