#pragma once

#include "run/conditionsfile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

// What the window keeps for itself beside the user's conditions, apart from
// them: its size and place, the save dialog's last folder.
inline QString WindowSettingsFile()
{
    return QFileInfo(ConditionsFiles::of(QString()).user).dir().filePath(QStringLiteral("window.ini"));
}
