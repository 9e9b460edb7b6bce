#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

class QFile;

// Which file a path led to: the same device and inode is the same file,
// whatever its name or the links to it.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity &) const = default;
};

// One file under two names: the same absolute path, or the same device and
// inode (a hard link, a symbolic link, a path through another folder).
bool SameFile(const QString &a, const QString &b);

// What the system says of an open file.
struct FileStatus
{
    FileIdentity identity;
    qint64 size = 0;
    bool regular = false;
    // Nobody may write it by its permissions: made read-only by its owner,
    // which root, who could still write it, must respect all the same.
    bool readOnly = false;
};

// A file opened for reading and writing, never through a link: its target
// could be any file of the user's. Closed with the object unless handed to a QFile.
class NoFollowFile
{
public:
    // Why it did not open.
    enum class Fault { None, Missing, Link, ReadOnly, Other };

    explicit NoFollowFile(const QString &path);
    ~NoFollowFile();
    NoFollowFile(const NoFollowFile &) = delete;
    NoFollowFile &operator=(const NoFollowFile &) = delete;

    Fault fault() const { return opened; }
    // The system's code of the last failure, for SystemErrorText.
    int error() const { return code; }
    // No value when the system does not say.
    std::optional<FileStatus> status() const;
    // The next bytes, at most size: how many came, 0 at the end, -1 on a failure.
    qint64 read(char *data, qint64 size);
    // Size bytes from offset, without moving on: how many came, -1 on a failure.
    qint64 readAt(char *data, qint64 size, qint64 offset) const;
    // Cuts the file back to length and opens file on it for appending,
    // unbuffered; file closes it from then on. False, with error(), when not.
    bool appendThrough(QFile &file, qint64 length);

private:
    int descriptor = -1;
    Fault opened = Fault::None;
    int code = 0;
};

// The rest works on a QFile that is open.

// Writes bytes whole to the file itself: Qt takes a write cut short (a full
// disk) for done and keeps no reason. 0 when all was written, else the
// system's code, for SystemErrorText.
int WriteWhole(const QFile &file, QByteArrayView bytes);
// Cuts the file back to length.
bool CutFile(const QFile &file, qint64 length);
// Size bytes from offset: how many came, -1 on a failure.
qint64 ReadFileAt(const QFile &file, char *data, qint64 size, qint64 offset);
// No value when the system does not say.
std::optional<FileIdentity> IdentityOf(const QFile &file);
// Hands what was written to the disk itself, so a record of it outlives a power cut.
void SyncData(const QFile &file);
