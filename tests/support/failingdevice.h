#pragma once

#include <QByteArray>
#include <QIODevice>

// A device that accepts writes until it is told to refuse them, as a disk that fills up.
class FailingDevice : public QIODevice
{
public:
    bool refusing = false;
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (refusing) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written.append(data, size);
        return size;
    }
};
