#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QWebEnginePage>

// A page's console messages stay off the terminal: a page's text could clear
// it, retitle it or forge Lodorin's lines. They are shown, escaped, only with
// this category's debug output on: QT_LOGGING_RULES="lodorin.page.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcPage)

// text with every control character (escape sequences, line breaks, marks
// that reorder text) written out as \xNN or \uNNNN, and "\" as "\\".
QString EscapedForTerminal(const QString &text);

// A page whose console messages go to lcPage instead of Qt's "js" output.
class QuietConsolePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;
};
