// Test helper: the browser engine's helper processes (QtWebEngineProcess)
// that run below a process (this one by default), and whether a process runs
// and how much private memory it holds, found in /proc.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

#include <unistd.h>

namespace labtest {

inline int countEngineProcesses(qint64 root = 0)
{
    // Parent of each process, and the processes named like the engine's helper
    // (the kernel keeps 15 characters of the name).
    QMap<int, int> parentOf;
    QList<int> helpers;
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Name:") && line.mid(5).trimmed().startsWith("QtWebEngineProc"))
                helpers << pid;
            else if (line.startsWith("PPid:"))
                parentOf[pid] = line.mid(5).trimmed().toInt();
        }
    }
    const int self = root > 0 ? int(root) : int(::getpid());
    int count = 0;
    for (int pid : helpers) {
        for (int p = parentOf.value(pid, 0), guard = 0; p > 1 && guard < 64; p = parentOf.value(p, 0), ++guard) {
            if (p == self) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Whether process pid runs; one that has ended but is not yet reaped has ended.
inline bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("State:"))
            return !line.mid(6).trimmed().startsWith('Z') && !line.mid(6).trimmed().startsWith('X');
    return false;
}

// The private data (VmData: the heap and every private writable mapping) of a
// process, in bytes; 0 when it does not run.
inline qint64 processDataBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

} // namespace labtest
