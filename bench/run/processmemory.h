#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Memory in KiB as Linux accounts it under /proc: resident, proportional
// (shared pages split among their users) and private (mapped by this process
// alone). The last two move when other programs map the same libraries.
struct Memory
{
    qint64 rssKib = 0;
    qint64 pssKib = -1; // -1: the kernel offers no smaps_rollup
    qint64 privateKib = -1;
    int processes = 0;

    Memory &operator+=(const Memory &other);
};

Memory memoryOf(qint64 pid);
// Every process below pid: Chromium's renderers hang under its zygote, not under us.
QList<qint64> descendantsOf(qint64 pid);
// Summed over the processes below pid whose name begins with namePrefix.
Memory memoryOfDescendants(qint64 pid, const QByteArray &namePrefix);

// What a process is to Chromium: "program" for the root, else its --type
// (zygote, gpu-process, utility:network, ...); one the zygote forked
// (a renderer) by the names of its threads.
QString processKind(qint64 pid, qint64 root);

// A process and all below it at one moment.
struct TreeSample
{
    Memory all;
    QMap<QString, Memory> byKind;
    // User and system time of every process of the tree, with that of the
    // children each has already reaped, so a renderer that ended still counts.
    double cpuSeconds = 0;
    QMap<QString, double> cpuSecondsByKind;
};

TreeSample sampleTree(qint64 root);
