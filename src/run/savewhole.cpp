/*
 * Creates missing folders with owner-only mode, working from the top down through recursion, then
 * writes through QSaveFile so the data replaces the target only on commit. Each failure comes back
 * as a Saved carrying its text.
 */
#include "savewhole.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

bool MakePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    // The recursion stops at the root, whose parent is itself.
    if (parent == info.absoluteFilePath() || !MakePrivateFolder(parent))
        return false;
    // EEXIST on a folder covers another process creating it between the check and mkdir.
    return ::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) == 0
           || (errno == EEXIST && QFileInfo(folder).isDir());
}

Saved SaveWhole(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).path();
    if (!MakePrivateFolder(folder))
        return {QStringLiteral("フォルダーを作成できません: ") + folder};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {file.errorString()};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Qt counts a write cut short by the system as done, so the size is checked too.
    if (file.write(data) != data.size() || !file.flush() || file.size() != data.size())
        return {file.errorString().isEmpty() ? QStringLiteral("書き込みが途中で終わりました") : file.errorString()};
    // Until commit, the old file at path is untouched.
    if (!file.commit())
        return {file.errorString()};
    return {};
}
