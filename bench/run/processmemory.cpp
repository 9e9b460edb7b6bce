#include "processmemory.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

QByteArray readProc(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a line "Key:   123 kB", -1 when absent.
qint64 kibField(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

Memory &Memory::operator+=(const Memory &other)
{
    rssKib += other.rssKib;
    pssKib = pssKib < 0 || other.pssKib < 0 ? -1 : pssKib + other.pssKib;
    privateKib = privateKib < 0 || other.privateKib < 0 ? -1 : privateKib + other.privateKib;
    processes += other.processes;
    return *this;
}

Memory memoryOf(qint64 pid)
{
    Memory memory;
    const QByteArray rollup = readProc(pid, "smaps_rollup");
    if (!rollup.isEmpty()) {
        memory.rssKib = kibField(rollup, "Rss");
        memory.pssKib = kibField(rollup, "Pss");
        memory.privateKib = kibField(rollup, "Private_Clean") + kibField(rollup, "Private_Dirty");
    } else {
        memory.rssKib = kibField(readProc(pid, "status"), "VmRSS");
    }
    if (memory.rssKib < 0)
        return Memory{0, 0, 0, 0}; // gone meanwhile
    memory.processes = 1;
    return memory;
}

QList<qint64> descendantsOf(qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 child = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // The name in parentheses may hold blanks: the parent follows the last ')'.
        const QByteArray stat = readProc(child, "stat");
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            children[rest[1].toLongLong()].append(child);
    }
    QList<qint64> found = children.value(pid);
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.value(found[i]);
    return found;
}

Memory memoryOfDescendants(qint64 pid, const QByteArray &namePrefix)
{
    Memory sum;
    sum.pssKib = 0;
    sum.privateKib = 0;
    for (qint64 child : descendantsOf(pid)) {
        if (readProc(child, "comm").startsWith(namePrefix))
            sum += memoryOf(child);
    }
    return sum;
}
