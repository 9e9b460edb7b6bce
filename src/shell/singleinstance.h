#pragma once

#include <QString>

// One running copy per logon: an exclusive lock on a file named Lodorin_Search
// in the user's runtime folder. The system drops the lock with the process,
// so a copy that crashed or was killed never blocks the next start.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &folder = defaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool acquired() const { return fd >= 0; }
    static QString defaultFolder();

private:
    int fd = -1;
};
