#pragma once

#include <QString>

// One running copy per user: an exclusive lock on the file Lodorin_Search in
// .local/state/lodorin of the home folder the password database names for the
// user. Nothing of the environment takes part ($XDG_RUNTIME_DIR, $TMPDIR, $HOME,
// $XDG_STATE_HOME, the working folder): the window from a desktop session and
// "lodorin collect" from cron find the same file. And it is the one place, not
// a list tried in turn, since a place usable for one start and not for the next
// (a runtime folder comes and goes with the logins) would split the user in two.
// Only the user makes folders in the user's home, so nobody else can hold the
// lock or keep the user out; a folder that is a symbolic link, not the user's,
// or writable by others is refused all the same, and the user told so. The
// system drops the lock with the process, so a copy that crashed or was killed
// never blocks the next start.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool acquired() const { return fd >= 0; }
    // Another copy holds the lock.
    bool heldByAnother() const { return held; }
    // Where the holder of the lock answers a second start (InstanceChannel).
    QString socketPath() const;
    // What the user is told when the lock could not be taken.
    QString failureText() const;

private:
    int fd = -1;
    bool held = false;
    QString folder;
};
