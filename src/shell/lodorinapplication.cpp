#include "lodorinapplication.h"

#include <QMessageBox>

#include <exception>

LodorinApplication::LodorinApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName("Lodorin");
    setApplicationDisplayName("Lodorin");
    setDesktopFileName("lodorin");
}

bool LodorinApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QString());
    }
    return false;
}

void LodorinApplication::reportError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, "Lodorin", text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
