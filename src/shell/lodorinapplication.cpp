/*
 * Sets the application's names and a Japanese locale, and catches exceptions that leave an event
 * handler, reporting each one either in a message box or on standard error as the ErrorReport
 * given asks.
 */
#include "lodorinapplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <exception>

LodorinApplication::LodorinApplication(int &argc, char **argv, ErrorReport errorReport)
    : QApplication(argc, argv)
{
    errors = errorReport;
    // No display name: Qt would append it to every caption.
    setApplicationName("Lodorin");
    setDesktopFileName("lodorin");
    useJapanese();
}

// The users are Japanese whatever the system language: Qt's own buttons and
// dialogs speak Japanese too.
void LodorinApplication::useJapanese()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto *translator = new QTranslator(this);
    // When no qtbase translation loads, the translator is deleted and Qt's own texts stay
    // untranslated.
    if (translator->load(japanese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

bool LodorinApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        // An exception not derived from std::exception has no text, so an empty message is shown.
        reportError(QString());
    }
    // After a caught exception the event counts as not handled, and the event loop goes on.
    return false;
}

void LodorinApplication::reportError(const QString &text)
{
    if (errors == ErrorReport::Terminal) {
        std::fputs((QStringLiteral("エラー: ") + text + u'\n').toLocal8Bit().constData(), stderr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, "Lodorin", text, QMessageBox::Ok);
    // The box stays on top, so it is not hidden behind the program's other windows.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
