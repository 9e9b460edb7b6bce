#pragma once

#include "taskbarprogress.h"

#include <QObject>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The run's own controls: 取得 to start one and キャンセル to stop it, the
// status line, and the progress bar with the time left on it, whose progress
// the taskbar button shows too. They are the window's children under the
// names whoever looks them up knows them by; the window places them.
class RunControls : public QObject
{
    Q_OBJECT
public:
    explicit RunControls(QWidget *window);

    QPushButton *startButton() const { return start; }
    QPushButton *cancelButton() const { return cancel; }
    QLabel *statusLine() const { return status; }
    QProgressBar *progressBar() const { return bar; }

    // The one of its buttons that is enabled: キャンセル while a run is shown, 取得 otherwise.
    QPushButton *keyboardHome() const;
    // 取得 focused, its focus drawn at once.
    void showFocusOnStart();

    // キャンセル enabled and focused. First, before the window disables the
    // control that has the keyboard: Qt would hand it to whatever comes next,
    // a hidden page included.
    void takeKeyboard();
    // A run under way: 取得 disabled, its status, the bar empty.
    void showRunning(const QString &text);
    // Back to idle: the bar empty, no status, 取得 focused, キャンセル disabled.
    void showIdle();
    // The status line empty, in the window's colours.
    void clearStatus();
    void showStatus(const QString &text);
    void showProgress(int value, int maximum);
    // On the progress bar; empty: none.
    void showTimeLeft(const QString &text);

private:
    QLabel *status;
    QPushButton *start;
    QPushButton *cancel;
    QProgressBar *bar;
    TaskbarProgress taskbar;
};
