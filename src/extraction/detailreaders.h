#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// pageText is the decoded page-text result, address the detail browser's address.

// Always one row of the 14 lawyer columns.
QStringList ParseLawyerDetail(const QString &pageText, const QString &address);

// One row of the 11 corporation columns per office table; possibly none.
QList<QStringList> ParseCorporationDetail(const QString &pageText, const QString &address);
