#include "extraction/csvoutput.h"

#include "platform/textconversion.h"

namespace {

// Look-alikes for characters that code page 932 lacks, as Windows substitutes them.
char16_t BestFit(char32_t codePoint)
{
    switch (codePoint) {
    case 0x301C: return 0xFF5E; // wave dash → fullwidth tilde
    case 0x2016: return 0x2225; // double vertical line → parallel to
    case 0x2212: return 0xFF0D; // minus sign → fullwidth hyphen-minus
    case 0x2014: return 0x2015; // em dash → horizontal bar
    case 0x00A2: return 0xFFE0; // cent sign
    case 0x00A3: return 0xFFE1; // pound sign
    case 0x00AC: return 0xFFE2; // not sign
    case 0x00A0: return 0x0020; // no-break space
    default: return 0;
    }
}

} // namespace

QByteArray EncodeCodePage932(const QString &text)
{
    // One per thread, opened once.
    thread_local CodePage932Encoder converter;
    QByteArray out;
    out.reserve(text.size() * 2);
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        if (converter.valid())
            pos += converter.convert(units + pos, size - pos, out);
        if (pos >= size)
            break;
        // The character at pos has no code: a surrogate pair counts as one character.
        const QChar c(units[pos]);
        const bool pair = c.isHighSurrogate() && pos + 1 < size && QChar(units[pos + 1]).isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(c, QChar(units[pos + 1])) : c.unicode();
        const char16_t substitute = BestFit(codePoint);
        if (!converter.valid() && codePoint < 0x80)
            out.append(char(codePoint));
        else if (substitute == 0 || !converter.valid() || converter.convert(&substitute, 1, out) != 1)
            out.append('?');
        pos += pair ? 2 : 1;
    }
    return out;
}
