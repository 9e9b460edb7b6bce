/*
 * Opens, checks, reads and writes files through POSIX calls, so the system's error codes and
 * device-and-inode identities reach the caller. A NoFollowFile is checked and read first. Then
 * appendThrough hands its descriptor to a QFile, and the free functions write, cut, read and sync
 * on that QFile's handle.
 */
#include "platform/systemfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<FileStatus> StatusOf(int descriptor)
{
    // readOnly is set only when no write bit at all is set, so a file that only its group may
    // write still counts as writable.
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return FileStatus{{quint64(info.st_dev), quint64(info.st_ino)},
                      qint64(info.st_size),
                      S_ISREG(info.st_mode),
                      (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0};
}

} // namespace

bool SameFile(const QString &a, const QString &b)
{
    // Equal cleaned absolute paths count as one file without touching the disk. Otherwise both
    // paths must stat, which follows links, to the same device and inode.
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    struct stat x = {}, y = {};
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0
           && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

NoFollowFile::NoFollowFile(const QString &path)
    : descriptor(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC))
{
    if (descriptor >= 0)
        return;
    // O_NOFOLLOW makes a link as the last part of the path fail with ELOOP. After a successful
    // open, opened stays None and code stays 0.
    code = errno;
    switch (code) {
    case ENOENT:
        opened = Fault::Missing;
        break;
    case ELOOP:
        opened = Fault::Link;
        break;
    case EACCES:
    case EROFS:
        opened = Fault::ReadOnly;
        break;
    default:
        opened = Fault::Other;
    }
}

NoFollowFile::~NoFollowFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::optional<FileStatus> NoFollowFile::status() const
{
    return StatusOf(descriptor);
}

qint64 NoFollowFile::read(char *data, qint64 size)
{
    return ::read(descriptor, data, size_t(size));
}

qint64 NoFollowFile::readAt(char *data, qint64 size, qint64 offset) const
{
    return ::pread(descriptor, data, size_t(size), offset);
}

bool NoFollowFile::appendThrough(QFile &file, qint64 length)
{
    if (::ftruncate(descriptor, length) != 0 || ::lseek(descriptor, 0, SEEK_END) < 0
        || !file.open(descriptor, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        code = errno;
        return false;
    }
    // The QFile now owns the descriptor through AutoCloseHandle, and forgetting it here keeps the
    // destructor from closing it a second time.
    descriptor = -1;
    return true;
}

int WriteWhole(const QFile &file, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A partial count only advances written, and the rest is sent again. EINTR retries, and a
        // write of zero bytes is reported as a full disk.
        const ssize_t n = ::write(file.handle(), bytes.data() + written, size_t(bytes.size() - written));
        if (n > 0)
            written += n;
        else if (n == 0)
            return ENOSPC;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool CutFile(const QFile &file, qint64 length)
{
    return ::ftruncate(file.handle(), length) == 0;
}

qint64 ReadFileAt(const QFile &file, char *data, qint64 size, qint64 offset)
{
    return ::pread(file.handle(), data, size_t(size), offset);
}

std::optional<FileIdentity> IdentityOf(const QFile &file)
{
    const std::optional<FileStatus> status = StatusOf(file.handle());
    return status ? std::optional(status->identity) : std::nullopt;
}

void SyncData(const QFile &file)
{
    ::fdatasync(file.handle());
}
