// Time from process start to the main window shown with its conditions applied.
// Starts itself several times (each start a fresh process, as a user's would be)
// and prints every figure and the median.
#include "webengine/browserprofile.h"
#include "shell/userdialogs.h"
#include "shell/mainwindow.h"
#include "webengine/hiddenbrowsers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct SilentDialogs : UserDialogs
{
    bool ask(const QString &, const QString &, bool) override { return false; }
    void tell(const QString &, const QString &) override {}
    SaveChoice saveFileName(const QString &, CsvEncoding) override { return {}; }
    void withdrawQuestions() override {}
};

// Milliseconds since this process started, from the kernel's own start time.
double msSinceProcessStart()
{
    QFile stat("/proc/self/stat");
    stat.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = stat.readAll().split(' ');
    const double startTicks = fields.value(21).toDouble();
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

int once(int argc, char **argv, const QString &programFolder)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir profileDir;
    BrowserProfile profile(profileDir.path());
    SilentDialogs dialogs;
    MainWindow window(programFolder, dialogs, &profile, HiddenBrowsers(profile));
    QObject::connect(&window, &MainWindow::conditionsApplied, &app, [&] {
        std::printf("%.1f\n", msSinceProcessStart());
        app.quit();
    });
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--once")
        return once(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // A program folder with the real database and stored conditions for a prefecture's cities.
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("db");
    QFile::copy(QCoreApplication::applicationDirPath() + "/db/bnx_data.db", folder.filePath("db/bnx_data.db"));
    QFile ini(folder.filePath("db/bnx.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Config]\r\nCtgrSel=1\r\nAreaSel=13\r\nSort=3\r\nCategory=101\r\nArea=1101\r\n");
    ini.close();

    const int runs = 9;
    QList<double> figures;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", folder.filePath("config")); // the user's conditions stay in the folder
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--once", folder.path()});
        child.waitForFinished(60000);
        figures.append(child.readAllStandardOutput().trimmed().toDouble());
        std::printf("start %d: %.1f ms\n", i + 1, figures.last());
    }
    std::sort(figures.begin(), figures.end());
    std::printf("median time from process start to the window shown with its conditions: %.1f ms\n",
                figures[runs / 2]);
    return 0;
}
