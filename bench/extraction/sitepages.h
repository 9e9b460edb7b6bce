#pragma once

#include <QRandomGenerator>
#include <QString>

// Detail pages shaped like the directory site's: head, scripts, menus and
// footer around the data, 20 to 60 KB of markup each.
QString LawyerPage(QRandomGenerator &random);
QString CorporationPage(QRandomGenerator &random);
