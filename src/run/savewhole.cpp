#include "savewhole.h"

#include <QSaveFile>

bool SaveWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Qt counts a write cut short by the system as done, so the size is checked too.
    if (file.write(data) != data.size() || !file.flush() || file.size() != data.size())
        return false; // the temporary file goes with the object
    return file.commit();
}
