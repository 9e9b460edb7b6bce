/*
 * Builds the run's status line, start and cancel buttons and progress bar as children of the
 * window, and switches them between the idle and the running state. While a run goes on, cancel is
 * enabled and holds the keyboard; otherwise start does, and keyboardHome follows that. Progress
 * goes both to the bar and to the taskbar.
 */
#include "runcontrols.h"

#include "windowlook.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

RunControls::RunControls(QWidget *window)
    : QObject(window)
{
    status = named(new QLabel(QString(2, QChar(0x3000)), window), "lblStatus");
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long status is cut at the left rather than widening the window.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->setFixedHeight(12);

    start = named(new QPushButton("取得 (&R)", window), "btnAction", QSize(82, 31));
    cancel = named(new QPushButton("キャンセル (&C)", window), "btnCancel", QSize(165, 31));
    cancel->setEnabled(false);

    bar = named(new QProgressBar(window), "prgBar");
    bar->setFixedHeight(16);
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    bar->setTextVisible(false);
    bar->setAlignment(Qt::AlignCenter);
    bar->setRange(0, 100);
    bar->setValue(0);
    // With a maximum of 0 the range becomes 0..1, so the bar starts empty, not busy.
    showProgress(0, 0);
}

QPushButton *RunControls::keyboardHome() const
{
    return cancel->isEnabled() ? cancel : start;
}

// Qt draws the focus only once the keyboard has moved it; here the window
// gives it, so that the user sees where keys go without pressing Tab first.
void RunControls::showFocusOnStart()
{
    start->setFocus();
    start->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

void RunControls::takeKeyboard()
{
    cancel->setEnabled(true);
    cancel->setFocus();
}

void RunControls::showRunning(const QString &text)
{
    start->setEnabled(false);
    status->setPalette(status->parentWidget()->palette());
    status->setText(text);
    bar->setValue(0);
    cancel->setFocus();
}

void RunControls::showIdle()
{
    // Keeps the last maximum, so the bar empties at the scale it had.
    showProgress(0, bar->maximum());
    status->setText(QString());
    start->setEnabled(true);
    showFocusOnStart();
    // Start takes the focus before cancel is disabled, so disabling the focused button does not
    // pass the keyboard elsewhere.
    cancel->setEnabled(false);
}

void RunControls::clearStatus()
{
    status->setText(QString());
    status->setPalette(status->parentWidget()->palette());
}

void RunControls::showStatus(const QString &text)
{
    status->setText(text);
    status->repaint();
}

void RunControls::showProgress(int value, int maximum)
{
    // A range of 0..0 would make Qt show a busy bar; (0, 0) gives 0..1 instead.
    bar->setRange(0, qMax(maximum, 1));
    bar->setValue(value);
    bar->repaint();
    taskbar.setProgress(value, maximum);
}

void RunControls::showTimeLeft(const QString &text)
{
    bar->setFormat(text);
    bar->setTextVisible(!text.isEmpty());
}
