#pragma once

#include "filebytes.h"

// "lodorin collect" as a user runs it: a copy of the real program in a folder
// of its own, and a terminal for its standard error.
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// How long one run of the program may take.
constexpr int CollectWaitMs = 180000;

// A pseudo-terminal of a given size, to be a program's standard error. What
// the program writes is kept byte for byte: the terminal is in raw mode, so
// it turns no line end into CR LF.
class PseudoTerminal
{
public:
    explicit PseudoTerminal(unsigned short columns)
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, &size) == 0);
        termios mode{};
        QVERIFY(::tcgetattr(slave, &mode) == 0);
        ::cfmakeraw(&mode);
        QVERIFY(::tcsetattr(slave, TCSANOW, &mode) == 0);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // Read as it comes, or a full terminal would hold the program up.
        reader = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(reader.get(), &QSocketNotifier::activated, reader.get(), [this] { drain(); });
    }
    ~PseudoTerminal()
    {
        reader.reset();
        ::close(master);
        if (slave >= 0)
            ::close(slave);
    }

    void becomeStandardError(QProcess &process) const
    {
        const int terminal = slave;
        process.setChildProcessModifier([terminal] { ::dup2(terminal, STDERR_FILENO); });
    }

    // Everything written, once the program has ended.
    QByteArray written()
    {
        if (slave >= 0)
            ::close(slave);
        slave = -1;
        drain();
        return bytes;
    }

private:
    void drain()
    {
        char buffer[4096];
        for (ssize_t read; (read = ::read(master, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, qsizetype(read));
    }

    int master = -1;
    int slave = -1;
    std::unique_ptr<QSocketNotifier> reader;
    QByteArray bytes;
};

// A copy of the program in a folder of its own, with its db/ and private
// runtime, data and home folders, pointed at origin.
class CollectProgram
{
public:
    explicit CollectProgram(const QUrl &origin)
    {
        QVERIFY(QFile::copy(LODORIN_PROGRAM, folder.filePath("lodorin")));
        QVERIFY(QDir(folder.path()).mkpath("db"));
        QVERIFY(QDir(folder.path()).mkpath("runtime"));
        QVERIFY(QFile::copy(LODORIN_AREA_DB, folder.filePath("db/bnx_data.db")));
        QFile ini(folder.filePath("db/bnx.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Site]\r\nOrigin=" + origin.toString().toUtf8() + "\r\n");
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    void start(QProcess &process, const QStringList &arguments, const QProcessEnvironment &extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (arguments.isEmpty())
            env.insert("QT_QPA_PLATFORM", "offscreen"); // the window, on no display
        env.insert("XDG_RUNTIME_DIR", folder.filePath("runtime"));
        SetTestHome(env, folder.path());
        env.insert("XDG_DATA_HOME", folder.filePath("data"));
        env.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        process.setProcessEnvironment(env);
        process.start(folder.filePath("lodorin"), arguments);
    }

    struct Result
    {
        int exitCode = -1;
        QStringList lines; // of standard error
        QByteArray errorBytes;
    };

    // Runs "lodorin collect" to its end; the event loop turns meanwhile, so the site can answer.
    // Standard error goes to the pipe of the process, or to terminal. It runs
    // in workingFolder, else where the test runs.
    Result collect(const QStringList &arguments, const QProcessEnvironment &extra = {},
                   PseudoTerminal *terminal = nullptr, const QString &workingFolder = {}) const
    {
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        if (terminal)
            terminal->becomeStandardError(process);
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        start(process, QStringList{"collect"} + arguments, extra);
        if (!finished.wait(CollectWaitMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        const QByteArray error = terminal ? terminal->written() : process.readAllStandardError();
        return {process.exitCode(), QString::fromLocal8Bit(error).split(u'\n', Qt::SkipEmptyParts), error};
    }

private:
    QTemporaryDir folder;
};
