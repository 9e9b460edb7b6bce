/*
 * Creates folders, and reads and writes the program's files, so that they belong to and are
 * readable by the current user alone. Both writers rely on MakePrivateFolder. SaveWhole writes
 * through QSaveFile, while ReplacePrivateFile writes a temporary file with POSIX calls, syncs it
 * and renames it over the path. ReadPrivateFile opens without following links and sorts what it
 * finds into a FileFault, which FileFaultText puts into the user's words; system codes reach the
 * user through SystemErrorText.
 */
#include "platform/privatefile.h"

#include "platform/systemerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    if (info.isDir()) {
        // One the user made readable by others earlier becomes private again.
        struct stat status;
        // Only a folder owned by the effective user that has any group or other bit (077) set is
        // changed. A chmod failure is ignored, and the result stays true.
        if (::stat(name.constData(), &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
            ::chmod(name.constData(), 0700);
        return true;
    }
    const QString parent = info.absolutePath();
    // Climbs upward until it reaches an existing folder. Reaching the root, which is its own
    // parent, without finding a folder gives false.
    if (parent == info.absoluteFilePath() || !(QFileInfo(parent).isDir() || MakePrivateFolder(parent)))
        return false;
    // EEXIST with a folder in place covers another process making the same folder at the same
    // moment.
    return ::mkdir(name.constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(folder).isDir());
}

Saved SaveWhole(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).path();
    if (!MakePrivateFolder(folder))
        return {QStringLiteral("フォルダー %1 を作成できません（%2）").arg(folder, SystemErrorText(errno))};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {FileErrorText(file)};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Qt counts a write cut short by the system as done, so the size is checked too.
    if (file.write(data) != data.size() || !file.flush() || file.size() != data.size())
        return {file.error() != QFileDevice::NoError ? FileErrorText(file) : QStringLiteral("書き込みが途中で終わりました")};
    if (!file.commit())
        return {FileErrorText(file)};
    return {};
}

PrivateRead ReadPrivateFile(const QString &path, qint64 maxSize)
{
    PrivateRead read;
    // With O_NOFOLLOW, a link as the last component fails with ELOOP, which is mapped to Link.
    // O_NONBLOCK keeps a FIFO from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.error = errno;
        // A folder on the way that is no folder: nothing can stand there.
        const bool missing = read.error == ENOENT || read.error == ENOTDIR;
        read.fault = missing ? FileFault::Missing : read.error == ELOOP ? FileFault::Link : FileFault::Unreadable;
        return read;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        read.error = errno;
        read.fault = FileFault::Unreadable;
    } else if (S_ISDIR(status.st_mode)) {
        read.fault = FileFault::Folder;
    } else if (!S_ISREG(status.st_mode)) {
        read.fault = FileFault::Special;
    } else if (status.st_uid != ::geteuid()) {
        // A regular file owned by another user is refused even when it is readable.
        read.fault = FileFault::OthersFile;
    } else if (status.st_size > maxSize) {
        read.fault = FileFault::TooLarge;
    } else {
        read.modified = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec).addMSecs(status.st_mtim.tv_nsec / 1000000);
        // One byte beyond maxSize is requested, so a file that grew after fstat is caught. For
        // example, with maxSize 1000, up to 1001 bytes are read, and getting 1001 gives TooLarge.
        read.bytes.resize(qsizetype(maxSize) + 1);
        qsizetype got = 0;
        while (got < read.bytes.size()) {
            const ssize_t n = ::read(fd, read.bytes.data() + got, size_t(read.bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                read.error = errno;
                read.fault = FileFault::Unreadable;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        read.bytes.truncate(got);
        if (read.fault == FileFault::None && got > maxSize)
            read.fault = FileFault::TooLarge;
    }
    ::close(fd);
    // Any fault clears the bytes, so a caller never receives partial content together with a
    // fault.
    if (read.fault != FileFault::None)
        read.bytes.clear();
    return read;
}

Saved ReplacePrivateFile(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!MakePrivateFolder(folder))
        return {QStringLiteral("フォルダー %1 を作成できません（%2）").arg(folder, SystemErrorText(errno))};
    // mkostemp replaces the six X's with a unique suffix and creates the file with mode 0600.
    // Putting it in the target's own folder keeps the rename on one filesystem.
    QByteArray temporary = QFile::encodeName(QDir(folder).filePath(QFileInfo(path).fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return {SystemErrorText(errno)};
    const auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Saved{SystemErrorText(code)};
    };
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        written += n;
    }
    // On disk before it takes the name: after a power cut the old file or the new, whole.
    if (::fsync(fd) != 0)
        return fail(errno);
    // On any failure from here on, the temporary file is unlinked and the file at path keeps its
    // old contents.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return {SystemErrorText(code)};
    }
    // rename replaces the name in one step; a link at path is itself replaced, not followed.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return {SystemErrorText(code)};
    }
    return {};
}

QString FileFaultText(const PrivateRead &read)
{
    switch (read.fault) {
    case FileFault::None:
        return {};
    case FileFault::Missing:
        return QStringLiteral("ありません");
    case FileFault::Link:
        return QStringLiteral("ファイルではなくシンボリックリンクです");
    case FileFault::Folder:
        return QStringLiteral("ファイルではなくフォルダーです");
    case FileFault::Special:
        return QStringLiteral("ファイルではなく、名前付きパイプやデバイスなどです");
    case FileFault::OthersFile:
        return QStringLiteral("ほかの利用者のファイルです");
    case FileFault::Unreadable:
        return QStringLiteral("読み込めません（%1）").arg(SystemErrorText(read.error));
    case FileFault::TooLarge:
        return QStringLiteral("大きすぎます");
    }
    return {};
}
