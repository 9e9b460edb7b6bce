#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// pageText is the decoded page-text result, address the detail browser's address.

// Always one row of the 14 lawyer columns.
QStringList ParseLawyerDetail(const QString &pageText, const QString &address);

// One row of the 11 corporation columns per office table; possibly none.
QList<QStringList> ParseCorporationDetail(const QString &pageText, const QString &address);

// Whether a page text holds a detail table the readers can read: a labelled
// lawyer value, or a corporation's office. A maintenance or error page does not.
bool IsLawyerDetailPage(const QString &pageText);
bool IsCorporationDetailPage(const QString &pageText);
