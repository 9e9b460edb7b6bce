#pragma once

#include "driving/browser.h"
#include "extraction/pagetext.h"

#include <QStringList>

// The recorded calls that begin with prefix, without it.
inline QStringList CallsWithPrefix(const QStringList &calls, const QString &prefix)
{
    QStringList result;
    for (const QString &call : calls) {
        if (call.startsWith(prefix))
            result << call.mid(prefix.size());
    }
    return result;
}

// A browser played by the test: it records what it is asked to do, and the
// test makes it report loaded pages and script results.
class FakeBrowser : public Browser
{
public:
    // journal, when given, receives every call as "name: call" in the order of all browsers.
    explicit FakeBrowser(const QString &name = QString(), QStringList *journal = nullptr)
        : name(name)
        , journal(journal)
    {
    }

    void navigate(const QUrl &url) override
    {
        requested = url;
        record(QStringLiteral("navigate ") + url.toString());
    }
    void submit(const QStringList &scripts) override
    {
        for (const QString &script : scripts)
            record(QStringLiteral("script ") + script);
    }
    void runScript(const QString &script) override { record(QStringLiteral("script ") + script); }
    QUrl locationUrl() const override { return location; }
    WaitAsked waitAsked() const override { return wait; }
    void stop() override { record(QStringLiteral("stop")); }

    // The last requested address has loaded; a failed load leaves the address shown as it was.
    void completeNavigation(bool success = true, int errorStatus = 0)
    {
        if (success)
            location = requested;
        emit navigationCompleted(success, errorStatus);
    }
    // The page itself went to url (a form submission).
    void arriveAt(const QUrl &url)
    {
        location = url;
        emit navigationCompleted(true, 0);
    }
    void answer(const QString &json) { emit scriptResult(json); }
    // What the page-text script gives for a page with this markup.
    void answerPage(const QString &markup) { answer(PageTextScriptResult(markup)); }

    QStringList navigations() const { return withPrefix(QStringLiteral("navigate ")); }
    QStringList scripts() const { return withPrefix(QStringLiteral("script ")); }
    int stops() const { return int(calls.count(QStringLiteral("stop"))); }

    QStringList calls;
    QUrl location;
    WaitAsked wait{WaitAsked::Nothing}; // told of a busy load: by default, that it asked for no wait
    QUrl requested;

private:
    void record(const QString &call)
    {
        calls << call;
        if (journal)
            *journal << name + QStringLiteral(": ") + call;
    }
    QStringList withPrefix(const QString &prefix) const { return CallsWithPrefix(calls, prefix); }

    QString name;
    QStringList *journal;
};
