#pragma once

#include <QByteArray>
#include <QString>

// Writes data beside path and renames it over the old file, so a failed save
// (a full disk, a kill at the wrong moment) leaves the old file whole.
bool SaveWhole(const QString &path, const QByteArray &data);
