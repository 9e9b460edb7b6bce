#include "savewhole.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

Saved SaveWhole(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            return {QStringLiteral("フォルダーを作成できません: ") + folder};
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {file.errorString()};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Qt counts a write cut short by the system as done, so the size is checked too.
    if (file.write(data) != data.size() || !file.flush() || file.size() != data.size())
        return {file.errorString().isEmpty() ? QStringLiteral("書き込みが途中で終わりました") : file.errorString()};
    if (!file.commit())
        return {file.errorString()};
    return {};
}
