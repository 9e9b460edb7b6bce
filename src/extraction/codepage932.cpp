#include "extraction/csvoutput.h"

#include <QSysInfo>

#include <iconv.h>

#include <cerrno>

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

// One converter from QString's UTF-16 to code page 932 per thread, opened once.
class Converter
{
public:
    Converter()
        : descriptor(iconv_open("CP932", QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE"))
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(descriptor);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return descriptor != iconv_t(-1); }

    // Converts units until the end or the first unit it cannot convert;
    // returns how many units it consumed.
    qsizetype convert(const char16_t *units, qsizetype count, QByteArray &out)
    {
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(const_cast<char16_t *>(units));
        size_t inLeft = size_t(count) * 2;
        for (;;) {
            // Two bytes of output per unit always suffice for code page 932.
            const qsizetype start = out.size();
            out.resize(start + qsizetype(inLeft) + 4);
            char *outPtr = out.data() + start;
            size_t outLeft = inLeft + 4;
            const size_t result = iconv(descriptor, &in, &inLeft, &outPtr, &outLeft);
            out.resize(outPtr - out.constData());
            if (result != size_t(-1) || errno != E2BIG)
                break;
        }
        return count - qsizetype(inLeft / 2);
    }

private:
    iconv_t descriptor;
};

} // namespace

QByteArray EncodeCodePage932(const QString &text)
{
    thread_local Converter converter;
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
