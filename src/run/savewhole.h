#pragma once

#include <QByteArray>
#include <QString>

// Whether a save succeeded, and why not when it did not.
struct Saved
{
    QString error; // empty when saved

    explicit operator bool() const { return error.isEmpty(); }
};

// Makes folder and any folder above it that is missing, each readable by
// the user alone; true when it is there.
bool MakePrivateFolder(const QString &folder);

// Writes one of the user's own files (conditions, progress record): data goes
// beside path and is renamed over the old file, so a failed save (a full disk,
// a kill at the wrong moment) leaves the old file whole. The file is the
// user's alone to read, as are the folders it has to make.
Saved SaveWhole(const QString &path, const QByteArray &data);
