#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real file system of its own (tmpfs) for as long as it lives: a few
// kilobytes, so it fills up, or read-only. Mounting needs root; mounted()
// says whether it worked, for the test to skip otherwise.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &options)
    {
        isMounted = folder.isValid()
                    && QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", folder.path()}) == 0;
    }
    ~SmallFileSystem()
    {
        if (isMounted)
            QProcess::execute(QStringLiteral("umount"), {"-l", folder.path()});
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return isMounted; }
    QString path(const QString &name) const { return folder.filePath(name); }

private:
    QTemporaryDir folder;
    bool isMounted = false;
};
