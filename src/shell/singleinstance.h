#pragma once

#include <QString>
#include <QStringList>

// One running copy per logon: an exclusive lock on a file named Lodorin_Search
// in the user's runtime folder (made when missing), or where the file cannot be
// made there, in a private folder of the user in the temporary folder. A folder
// that is not the user's alone is passed over. The system drops the lock with
// the process, so a copy that crashed or was killed never blocks the next start.
class SingleInstance
{
public:
    // Tries the folders in turn until the lock file can be made in one.
    explicit SingleInstance(const QStringList &folders = defaultFolders());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool acquired() const { return fd >= 0; }
    // Another copy holds the lock.
    bool heldByAnother() const { return held; }
    // Where the lock file was tried, in order.
    QStringList folders() const { return tried; }
    // What the user is told when the lock could be taken nowhere.
    QString failureText() const;

    // $XDG_RUNTIME_DIR when set, then the private folder in the temporary folder.
    static QStringList defaultFolders();

private:
    int fd = -1;
    bool held = false;
    QStringList tried;
};
