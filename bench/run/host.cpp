// The program as bench_run measures it, started by bench_run in a folder of
// its own: the same window or the same "lodorin collect", with the pause
// between requests shortened for the benchmark only.
//   bench_run_host window PAUSE_MS OUTPUT AREA...   the window, on the display it is given
//   bench_run_host collect PAUSE_MS COLLECT-ARGUMENT...
// Both take the first member class of lawyers in the given areas. Each prints
// "finished" on standard output when its run has ended.
#include "dialoguser.h"
#include "mainwindowcontrols.h"

#include "cli/collectcommand.h"
#include "run/acquisitionrun.h"
#include "shell/lodorinapplication.h"
#include "shell/mainwindow.h"
#include "shell/program.h"
#include "webengine/browserprofile.h"
#include "webengine/hiddenbrowsers.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

void announceEnd()
{
    std::printf("finished\n");
    std::fflush(stdout);
}

// The window tells the end of a run in a message box, from inside the run's
// own signal: its showing is the end.
class EndMessageWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
            announceEnd();
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

// Ticks the first member class and the areas, presses 取得 and types the
// file's name into the save dialog, as a user does.
void drive(MainWindow &window, int pauseMs, const QString &output, const QStringList &areas)
{
    const MainWindowControls ui(&window);
    ui.clstCtgr->setChecked(0, true);
    for (const QString &area : areas) {
        const QList<QListWidgetItem *> found = ui.clstArea->findItems(area, Qt::MatchExactly);
        if (found.isEmpty())
            qFatal("no area %s", qPrintable(area));
        ui.clstArea->setChecked(ui.clstArea->row(found.first()), true);
    }
    qApp->installEventFilter(new EndMessageWatch(&window));
    window.acquisitionRun().setPauseMs(pauseMs);
    // Not DialogUser: its timer would tick in the measured program to the end.
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, output] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            poll->deleteLater();
            QTimer::singleShot(0, dialog, [dialog, output] { TypeFileName(dialog, output); });
        }
    });
    poll->start(20);
    QTimer::singleShot(0, ui.btnAction, &QPushButton::click);
}

int Window(int argc, char **argv)
{
    const int pauseMs = QByteArray(argv[2]).toInt();
    const QString output = QString::fromLocal8Bit(argv[3]);
    QStringList areas;
    for (int i = 4; i < argc; ++i)
        areas << QString::fromLocal8Bit(argv[i]);
    return RunProgram(argc, argv, [&](MainWindow &window) {
        // Once the stored conditions are in place, so that they do not undo the ticks.
        QObject::connect(&window, &MainWindow::conditionsApplied, &window,
                         [&window, pauseMs, output, areas] { drive(window, pauseMs, output, areas); });
    });
}

// As lodorin's own collect (src/app/main.cpp), the pause set on the run's gate.
int Collect(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LodorinApplication app(argc, argv, LodorinApplication::ErrorReport::Terminal);
    const int pauseMs = QByteArray(argv[2]).toInt();
    std::unique_ptr<BrowserProfile> profile;
    std::unique_ptr<QWidget> host;
    const CollectBrowsers browsers = [&profile, &host, pauseMs](const QUrl &origin) -> BrowserMaker {
        return [&profile, &host, origin, pauseMs](RequestGate &gate) {
            gate.setPauseMs(pauseMs);
            profile = std::make_unique<BrowserProfile>(BrowserProfile::defaultStoragePath());
            host = std::make_unique<QWidget>();
            host->setAttribute(Qt::WA_DontShowOnScreen);
            host->show();
            return HiddenBrowsers(*profile)(host.get(), origin)(gate);
        };
    };
    QStringList arguments;
    for (int i = 3; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int code = RunCollectCommand(arguments, QCoreApplication::applicationDirPath(), browsers);
    announceEnd();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "window" && argc > 4)
        return Window(argc, argv);
    if (mode == "collect" && argc > 3)
        return Collect(argc, argv);
    std::fprintf(stderr, "usage: bench_run_host window PAUSE_MS OUTPUT AREA... | collect PAUSE_MS ARGUMENT...\n");
    return 64;
}
