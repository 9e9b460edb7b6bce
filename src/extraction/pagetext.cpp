/*
 * Rebuilds the text that the page-text script hands back for a given markup: the markup in
 * encodeURI form between double quotes, or "null" when a lone surrogate would make encodeURI
 * throw. PageTextScriptResult keeps encodeURI's kept ASCII characters and writes every other code
 * point as percent-escaped UTF-8 bytes. PageTextAsRead runs that result through
 * DecodeScriptResult, so it yields what a run reads for the same page.
 */
#include "extraction/pagetext.h"

#include "extraction/texthelpers.h"

#include <string_view>

namespace {

// The characters that encodeURI leaves as they are.
bool KeptByEncodeUri(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    // The c < 0x80 test is needed because char(c) truncates: U+012D would otherwise become '-' and
    // be kept as if it were in the list.
    return c < 0x80 && std::string_view("-_.!~*'();,/?:@&=+$#").find(char(c)) != std::string_view::npos;
}

void AppendEscapedByte(QString &result, uint byte)
{
    static const char16_t hexDigits[] = u"0123456789ABCDEF";
    result.append(u'%');
    result.append(QChar(hexDigits[byte >> 4]));
    result.append(QChar(hexDigits[byte & 0xF]));
}

// The code point's UTF-8 bytes, each as %XX with upper-case hex.
void AppendEscapedCodePoint(QString &result, char32_t codePoint)
{
    if (codePoint < 0x80) {
        AppendEscapedByte(result, codePoint);
    } else if (codePoint < 0x800) {
        // This is the two-byte form for U+0080 to U+07FF; for example, U+00E9 gives 0xC3 and 0xA9,
        // written as %C3%A9.
        AppendEscapedByte(result, 0xC0 | (codePoint >> 6));
        AppendEscapedByte(result, 0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        AppendEscapedByte(result, 0xE0 | (codePoint >> 12));
        AppendEscapedByte(result, 0x80 | ((codePoint >> 6) & 0x3F));
        AppendEscapedByte(result, 0x80 | (codePoint & 0x3F));
    } else {
        AppendEscapedByte(result, 0xF0 | (codePoint >> 18));
        AppendEscapedByte(result, 0x80 | ((codePoint >> 12) & 0x3F));
        AppendEscapedByte(result, 0x80 | ((codePoint >> 6) & 0x3F));
        AppendEscapedByte(result, 0x80 | (codePoint & 0x3F));
    }
}

} // namespace

QString PageTextScriptResult(const QString &markup)
{
    QString result;
    // One unit yields at most nine characters, and a surrogate pair yields twelve for its two
    // units, so three per unit plus the two quotes covers the worst case.
    result.reserve(markup.size() * 3 + 2);
    // encodeURI leaves no double quote, backslash or control character, so the
    // enclosing quotes alone make the JSON string literal.
    result.append(u'"');
    const qsizetype size = markup.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = markup.at(i);
        if (KeptByEncodeUri(c.unicode())) {
            result.append(c);
        } else if (c.isHighSurrogate() && i + 1 < size && markup.at(i + 1).isLowSurrogate()) {
            AppendEscapedCodePoint(result, QChar::surrogateToUcs4(c, markup.at(i + 1)));
            ++i;
        } else if (c.isSurrogate()) {
            return QStringLiteral("null");
        } else {
            AppendEscapedCodePoint(result, c.unicode());
        }
    }
    result.append(u'"');
    return result;
}

std::optional<QString> PageTextAsRead(const QString &markup)
{
    return DecodeScriptResult(PageTextScriptResult(markup));
}
