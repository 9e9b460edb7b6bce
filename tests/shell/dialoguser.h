#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// Types path into the file dialog's name field through the input method, as
// Japanese text is typed, and presses Enter.
inline void TypeFileName(QFileDialog *dialog, const QString &path)
{
    auto *nameEdit = dialog->findChild<QLineEdit *>("fileNameEdit");
    if (!nameEdit)
        qFatal("the file dialog has no name field");
    nameEdit->clear();
    QInputMethodEvent input;
    input.setCommitString(path);
    QApplication::sendEvent(nameEdit, &input);
    QTest::keyClick(nameEdit, Qt::Key_Return);
}

// A user who acts on the program's modal dialogs in turn, each step once the
// dialog it expects is the active one. A step may open the next dialog, whose
// event loop then runs inside it: steps run apart from the polling timer.
class DialogUser : public QObject
{
public:
    explicit DialogUser(QObject *parent = nullptr)
        : QObject(parent)
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            QWidget *active = QApplication::activeModalWidget();
            QWidget *seenBefore = std::exchange(idleOver, nullptr);
            if (!steps.isEmpty() && steps.first()(active)) {
                steps.removeFirst();
            } else if (auto *dialog = qobject_cast<QDialog *>(active); steps.isEmpty() && dialog && cancelsUnexpected) {
                // Only on a second look: a step's dialog may still be closing
                // under a box the step answered.
                if (dialog != seenBefore) {
                    idleOver = dialog;
                    return;
                }
                const auto *box = qobject_cast<QMessageBox *>(dialog);
                unexpected << (box ? box->text() : dialog->windowTitle());
                dialog->reject();
            }
        });
        poll.start(20);
    }

    template<typename Dialog>
    void then(std::function<void(Dialog *)> action)
    {
        steps.append([action](QWidget *active) {
            auto *dialog = qobject_cast<Dialog *>(active);
            if (!dialog || !dialog->isVisible())
                return false;
            QTimer::singleShot(0, dialog, [dialog, action] { action(dialog); });
            return true;
        });
    }
    // Steps not taken because their dialog never came.
    qsizetype stepsLeft() const { return steps.size(); }
    // Dialogs that came when no step expected them; each was cancelled,
    // unless cancelsUnexpected is false.
    QStringList unexpected;
    bool cancelsUnexpected = true;

private:
    QList<std::function<bool(QWidget *)>> steps;
    QTimer poll;
    QPointer<QWidget> idleOver; // the dialog the last look found with no step left
};
