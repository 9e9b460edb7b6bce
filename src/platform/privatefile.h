#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Whether a save succeeded, and why not when it did not.
struct Saved
{
    QString error; // empty when saved, else in the user's words

    explicit operator bool() const { return error.isEmpty(); }
};

// Makes folder and any folder above it that is missing, each readable by the
// user alone, and folder itself so when it is already there; true when it is there.
bool MakePrivateFolder(const QString &folder);

// Writes the user's conditions file: data goes beside path and is renamed over
// the old file, so a failed save (a full disk, a kill at the wrong moment)
// leaves the old file whole. A link is written through, to the file the user
// keeps elsewhere. The file is the user's alone to read, as are the folders
// it has to make.
Saved SaveWhole(const QString &path, const QByteArray &data);

// What stands in place of one of the program's own files, when it is not a
// regular file of the user's that can be read.
enum class FileFault
{
    None,
    Missing,
    Link,
    Folder,
    Special,    // a FIFO, a device or a socket
    OthersFile, // a regular file of another user
    Unreadable, // the system refuses it: error says why
    TooLarge,
};

struct PrivateRead
{
    QByteArray bytes;
    FileFault fault = FileFault::None;
    int error = 0; // the system's code, for Unreadable
    QDateTime modified;
};

// Reads one of the program's own files, never through a link and never
// waiting (a FIFO in its place is refused at once), up to maxSize bytes.
PrivateRead ReadPrivateFile(const QString &path, qint64 maxSize);

// Replaces one of the program's own files whole or not at all: a new file in
// the same folder, renamed over whatever has its name (a link is replaced,
// never written through). Readable by the user alone, as are the folders made.
Saved ReplacePrivateFile(const QString &path, const QByteArray &data);

// What the fault is, in the user's words ("シンボリックリンク" ...).
QString FileFaultText(const PrivateRead &read);
