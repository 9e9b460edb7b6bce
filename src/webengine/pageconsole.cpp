/*
 * Escapes text that could drive a terminal, and sends a page's console messages, escaped, to the
 * lodorin.page category. The category defaults to warnings, so those debug lines stay silent
 * unless enabled.
 */
#include "webengine/pageconsole.h"

Q_LOGGING_CATEGORY(lcPage, "lodorin.page", QtWarningMsg)

namespace {

bool ActsOnTerminal(char16_t u)
{
    return u < 0x20 || (u >= 0x7f && u < 0xa0)                  // C0, DEL, C1
           || (u >= 0x200e && u <= 0x200f) || (u >= 0x2028 && u <= 0x202e) // marks, separators, embeddings
           || (u >= 0x2066 && u <= 0x2069);                       // isolates
}

} // namespace

QString EscapedForTerminal(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The backslash is doubled so that an escape written below cannot be confused with the
        // same characters already in the text.
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (ActsOnTerminal(u))
            out += u < 0x100 ? QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void QuietConsolePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                                int line, const QString &source)
{
    // Returns before any formatting when the category's debug output is off.
    if (!lcPage().isDebugEnabled())
        return;
    const QString kind = level == ErrorMessageLevel     ? QStringLiteral("エラー")
                         : level == WarningMessageLevel ? QStringLiteral("警告")
                                                        : QStringLiteral("情報");
    // One pass: a "%3" in the address or the text stays as it is.
    qCDebug(lcPage).noquote() << QStringLiteral("ページのコンソール（%1） %2:%3: %4")
                                     .arg(kind, EscapedForTerminal(source), QString::number(line),
                                          EscapedForTerminal(message));
}
