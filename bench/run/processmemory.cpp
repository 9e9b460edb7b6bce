/*
 * Measures a Linux process tree through /proc. memoryOf takes one process's resident, proportional
 * and private KiB from smaps_rollup, or only the resident size from status. descendantsOf finds
 * every process below a pid by reading each process's parent from its stat file. sampleTree walks
 * the root and those descendants, summing memory and CPU time overall and per kind from
 * processKind, where the kind comes from the command-line --type or, for a child of a zygote, from
 * its thread names. A process that ends between listing and reading reads as empty and is skipped
 * or adds zero.
 */
#include "processmemory.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <unistd.h>

namespace {

QByteArray readProc(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    // An unreadable file, such as that of a process that has exited, gives an empty array, which
    // the callers take as absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a line "Key:   123 kB", -1 when absent.
qint64 kibField(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        // The colon keeps "Pss" from matching "Pss_Anon:". Example: "Rss:     2048 kB" leaves
        // "2048 kB" after the key, whose first word gives 2048.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The fields of /proc/PID/stat after the name, which may hold blanks: the
// state is the first, the parent the second, utime the twelfth.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProc(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    // The command name in parentheses may hold blanks or ')', so splitting starts after the last
    // ')' and the blank that follows it.
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

// utime, stime, cutime and cstime in seconds; 0 for a process gone meanwhile.
double cpuSecondsOf(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() < 15)
        return 0;
    qint64 ticks = 0;
    for (int i = 11; i <= 14; ++i)
        ticks += fields[i].toLongLong();
    // Clock ticks to seconds, e.g. 250 ticks at 100 ticks per second give 2.5 s.
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

Memory &Memory::operator+=(const Memory &other)
{
    rssKib += other.rssKib;
    // -1 is sticky: once any process lacks smaps_rollup the sum stays -1, e.g. 100 += -1 gives -1,
    // rather than a partial total.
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
    // No resident figure from either file means the process is gone; zero processes tells callers
    // to skip it.
    if (memory.rssKib < 0)
        return Memory{0, 0, 0, 0}; // gone meanwhile
    memory.processes = 1;
    return memory;
}

QList<qint64> descendantsOf(qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    // Every numeric entry of /proc is a process, and its parent from stat maps it into that
    // parent's children, so one pass gives the whole tree.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 child = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFields(child);
        if (fields.size() > 1)
            children[fields[1].toLongLong()].append(child);
    }
    QList<qint64> found = children.value(pid);
    // A breadth-first walk: found grows while it is read, each process appending its own children
    // until none are left.
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.value(found[i]);
    return found;
}

Memory memoryOfDescendants(qint64 pid, const QByteArray &namePrefix)
{
    Memory sum;
    // Starting at 0 rather than -1 lets the first += add; any process without smaps_rollup still
    // turns them to -1.
    sum.pssKib = 0;
    sum.privateKib = 0;
    for (qint64 child : descendantsOf(pid)) {
        if (readProc(child, "comm").startsWith(namePrefix))
            sum += memoryOf(child);
    }
    return sum;
}

// A process the zygote forked keeps the zygote's command line: what it is
// shows in the names of its threads.
QString forkedKind(qint64 pid)
{
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString kind = QStringLiteral("zygote child");
    for (const QString &thread : threads) {
        const QByteArray name = readProc(pid, qPrintable(QStringLiteral("task/%1/comm").arg(thread))).trimmed();
        // Names are compared as the kernel keeps them, cut to 15 characters. A renderer thread
        // decides at once; a GPU thread counts only if no renderer thread follows.
        if (name == "Compositor" || name == "Chrome_InProcRe")
            return QStringLiteral("renderer");
        if (name == "CrGpuMain" || name == "VizCompositorTh")
            kind = QStringLiteral("gpu-process");
    }
    return kind;
}

QString typeOf(qint64 pid)
{
    QString type, service;
    for (const QByteArray &argument : readProc(pid, "cmdline").split('\0')) {
        // "--type=" is 7 characters and "--utility-sub-type=" 19; only the sub-type's part before
        // its first dot is kept, so a network utility gives "utility:network".
        if (argument.startsWith("--type="))
            type = QString::fromLatin1(argument.mid(7));
        else if (argument.startsWith("--utility-sub-type="))
            service = QString::fromLatin1(argument.mid(19)).section(u'.', 0, 0); // network.mojom.NetworkService
    }
    if (type.isEmpty())
        return QString::fromLatin1(readProc(pid, "comm").trimmed());
    return service.isEmpty() ? type : type + u':' + service;
}

QString processKind(qint64 pid, qint64 root)
{
    if (pid == root)
        return QStringLiteral("program");
    const QList<QByteArray> fields = statFields(pid);
    const qint64 parent = fields.size() > 1 ? fields[1].toLongLong() : 0;
    // The root's own children are told by their --type; only a child of a zygote further down is
    // told by its threads.
    if (parent != root && typeOf(parent) == u"zygote")
        return forkedKind(pid);
    return typeOf(pid);
}

TreeSample sampleTree(qint64 root)
{
    TreeSample sample;
    sample.all.pssKib = 0;
    sample.all.privateKib = 0;
    for (qint64 pid : QList<qint64>{root} + descendantsOf(root)) {
        const Memory memory = memoryOf(pid);
        if (memory.processes == 0)
            continue;
        sample.all += memory;
        const QString kind = processKind(pid, root);
        Memory &ofKind = sample.byKind[kind];
        // A new map entry holds a default Memory with pss and private at -1; resetting it to zeros
        // lets the first += add.
        if (ofKind.processes == 0)
            ofKind = Memory{0, 0, 0, 0};
        ofKind += memory;
        const double cpu = cpuSecondsOf(pid);
        sample.cpuSeconds += cpu;
        sample.cpuSecondsByKind[kind] += cpu;
    }
    return sample;
}
