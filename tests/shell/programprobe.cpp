// The program itself, driven from inside up to an open dialog: the window is
// worked as a user works it until the scenario's dialog is open, which is then
// announced on standard output as "open: " and its text, and left open.
//   programprobe notice                    start pressed with nothing ticked
//   programprobe save-dialog               start pressed, the save dialog open
//   programprobe replace-question PATH     PATH typed into the save dialog, a file there
//   programprobe cancel-question PATH      a run into PATH, cancel pressed while it runs
//   programprobe close-question PATH       a run into PATH, the window closed while it runs
//   programprobe end-question PATH         a run into PATH, its last question open
#include "dialoguser.h"
#include "mainwindowcontrols.h"

#include "run/acquisitionrun.h"
#include "shell/mainwindow.h"
#include "shell/program.h"

#include <cstdio>

namespace {

void announce(QWidget *dialog)
{
    const auto *box = qobject_cast<QMessageBox *>(dialog);
    std::printf("open: %s\n", (box ? box->text() : dialog->windowTitle()).toUtf8().constData());
    std::fflush(stdout);
}

void drive(MainWindow &window, const QString &scenario, const QString &path, DialogUser &user)
{
    const MainWindowControls ui(&window);
    user.cancelsUnexpected = false;
    if (scenario != "notice") {
        ui.clstCtgr->setChecked(0, true);
        ui.clstArea->setChecked(0, true);
    }
    const bool stopped = scenario == "cancel-question" || scenario == "close-question";
    if (scenario == "replace-question" || stopped || scenario == "end-question")
        user.then<QFileDialog>([path](QFileDialog *dialog) { TypeFileName(dialog, path); });
    if (stopped) {
        // Once the run has written its first line.
        auto *watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [watch, path, scenario, &window, cancel = ui.btnCancel] {
            QFile file(path);
            if (!cancel->isEnabled() || !file.open(QIODevice::ReadOnly) || file.readAll().count('\n') < 2)
                return;
            watch->stop();
            if (scenario == "cancel-question")
                QTimer::singleShot(0, cancel, &QPushButton::click);
            else
                QTimer::singleShot(0, &window, &QWidget::close);
        });
        watch->start(50);
    }
    if (scenario == "save-dialog")
        user.then<QFileDialog>(announce);
    else
        user.then<QMessageBox>(announce);
    window.acquisitionRun().setPauseMs(300);
    QTimer::singleShot(0, ui.btnAction, &QPushButton::click);
}

} // namespace

int main(int argc, char **argv)
{
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    return RunProgram(argc, argv, [&](MainWindow &window) {
        auto *user = new DialogUser(&window);
        // Once the stored conditions are in place, so that they do not undo the ticks.
        QObject::connect(&window, &MainWindow::conditionsApplied, &window,
                         [&window, scenario, path, user] { drive(window, scenario, path, *user); });
    });
}
