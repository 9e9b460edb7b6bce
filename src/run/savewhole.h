#pragma once

#include <QByteArray>
#include <QString>

// Whether a save succeeded, and why not when it did not.
struct Saved
{
    QString error; // empty when saved

    explicit operator bool() const { return error.isEmpty(); }
};

// Writes one of the user's own files (conditions, progress record): data goes
// beside path and is renamed over the old file, so a failed save (a full disk,
// a kill at the wrong moment) leaves the old file whole. The file is the
// user's alone to read, as is the folder of path when it has to be made.
Saved SaveWhole(const QString &path, const QByteArray &data);
