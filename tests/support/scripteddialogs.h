#pragma once

#include "shell/userdialogs.h"

#include <QList>
#include <functional>
#include <optional>
#include <utility>
#include <QQueue>
#include <QString>

// Answers the program's questions from a script and records what it said.
class ScriptedDialogs : public UserDialogs
{
public:
    struct Shown
    {
        QString kind; // "ask" or "tell"
        QString text;
        QString caption;
        bool defaultNo = false;
    };

    QQueue<bool> answers;      // for ask(); an empty queue answers No
    QQueue<QString> fileNames; // for saveFileName(); an empty queue cancels
    std::optional<CsvEncoding> fileType; // picked in the save dialog; none: the one it offers
    QList<Shown> shown;
    QString offeredName;
    std::optional<CsvEncoding> offeredFileType; // by the last save dialog
    // Runs while a question is open, as a user acting behind the message box would.
    std::function<void()> whileAsking;

    bool ask(const QString &text, const QString &caption, bool defaultNo) override
    {
        shown.append({"ask", text, caption, defaultNo});
        asking = true;
        if (whileAsking)
            std::exchange(whileAsking, nullptr)();
        const bool withdrawn = !std::exchange(asking, false);
        const bool yes = answers.isEmpty() ? false : answers.dequeue();
        return yes && !withdrawn;
    }
    // A question withdrawn while open is recorded and answers No.
    void withdrawQuestions() override
    {
        if (std::exchange(asking, false))
            shown.append({"withdrawn", QString(), QString(), false});
    }
    void tell(const QString &text, const QString &caption) override
    {
        shown.append({"tell", text, caption, false});
    }
    SaveChoice saveFileName(const QString &defaultName, CsvEncoding offered) override
    {
        offeredName = defaultName;
        offeredFileType = offered;
        if (fileNames.isEmpty())
            return {};
        return {fileNames.dequeue(), fileType.value_or(offered)};
    }
    bool asking = false; // a question is open
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
};
