#pragma once

#include <QApplication>

// Shows an error that escapes an event handler in a message box with its
// text; the window stays as the handler left it and the program goes on.
class LodorinApplication : public QApplication
{
public:
    LodorinApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    static void reportError(const QString &text);

private:
    void useJapanese();
};
