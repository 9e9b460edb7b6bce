#include "singleinstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the user's own that nobody else may write: whoever could would
// hold the lock, or put something else in its place.
bool IsPrivateFolder(const QString &folder)
{
    struct stat info;
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QStringList &folders)
{
    for (const QString &folder : folders) {
        tried << folder;
        // A missing folder is made, private, as Qt makes a missing runtime folder
        // anyway: a copy that started before it existed would otherwise hold its
        // lock elsewhere than the copies after. One that is there stays as it is.
        if (!QDir(folder).exists() && QDir().mkpath(folder))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!IsPrivateFolder(folder))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("Lodorin_Search")));
        const int handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (handle < 0)
            continue;
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
            fd = handle;
            return;
        }
        const bool lockedElsewhere = errno == EWOULDBLOCK;
        ::close(handle);
        if (lockedElsewhere) {
            held = true;
            return;
        }
    }
}

SingleInstance::~SingleInstance()
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

QString SingleInstance::failureText() const
{
    return QStringLiteral("起動に必要なロックファイルを作成できませんでした。\n") + tried.join(u'\n');
}

QStringList SingleInstance::defaultFolders()
{
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders << runtime;
    folders << QDir::temp().filePath(QStringLiteral("lodorin-%1").arg(::getuid()));
    return folders;
}
