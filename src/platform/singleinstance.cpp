#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// From the password database, as the user is known whatever started the copy.
QString LockFolder()
{
    const passwd *user = ::getpwuid(::getuid());
    if (!user || !user->pw_dir || user->pw_dir[0] != '/')
        return {};
    return QDir(QFile::decodeName(user->pw_dir)).filePath(QStringLiteral(".local/state/lodorin"));
}

// The folder itself, never a link in its place, and only when it is the user's
// and nobody else may write in it: whoever could would hold the lock, or swap
// the file for one of their own. Opened, so that what was checked is what holds
// the file.
int OpenPrivateFolder(const QByteArray &folder)
{
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return -1;
    struct stat info;
    if (::fstat(handle, &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return handle;
    ::close(handle);
    return -1;
}

} // namespace

SingleInstance::SingleInstance()
    : folder(LockFolder())
{
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder);
    // Made private when missing, the folders above it as usual; one that is
    // there stays as it is.
    bool made = ::mkdir(path.constData(), 0700) == 0;
    if (!made && errno == ENOENT && QDir().mkpath(QFileInfo(folder).path()))
        made = ::mkdir(path.constData(), 0700) == 0;
    const int directory = OpenPrivateFolder(path);
    if (directory < 0)
        return;
    if (made)
        ::fchmod(directory, 0700); // whatever the umask took away
    const int handle = ::openat(directory, "Lodorin_Search", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(directory);
    if (handle < 0)
        return;
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
        fd = handle;
        return;
    }
    held = errno == EWOULDBLOCK;
    ::close(handle);
}

SingleInstance::~SingleInstance()
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

QString SingleInstance::socketPath() const
{
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Lodorin_Search.socket");
}

QString SingleInstance::failureText() const
{
    return QStringLiteral("起動に必要なロックファイルを作成できませんでした。\n")
           + (folder.isEmpty() ? QStringLiteral("ユーザーのホームフォルダーが分かりません。") : folder);
}
