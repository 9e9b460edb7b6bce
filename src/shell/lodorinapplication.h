#pragma once

#include <QApplication>

// Shows an error that escapes an event handler with its text, in a message
// box or, for a program without a window, on standard error; the program goes on.
class LodorinApplication : public QApplication
{
public:
    enum class ErrorReport { MessageBox, Terminal };

    LodorinApplication(int &argc, char **argv, ErrorReport errorReport = ErrorReport::MessageBox);
    bool notify(QObject *receiver, QEvent *event) override;

    static void reportError(const QString &text);

private:
    void useJapanese();

    static inline ErrorReport errors = ErrorReport::MessageBox;
};
