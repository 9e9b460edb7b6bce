#pragma once

#include <QByteArray>
#include <QString>

// Whether a save succeeded, and why not when it did not.
struct Saved
{
    QString error; // empty when saved

    explicit operator bool() const { return error.isEmpty(); }
};

// Writes data beside path and renames it over the old file, so a failed save
// (a full disk, a kill at the wrong moment) leaves the old file whole. The
// folder of path is made when missing.
Saved SaveWhole(const QString &path, const QByteArray &data);
