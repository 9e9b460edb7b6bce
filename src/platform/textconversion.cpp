/*
 * Wraps iconv converters between host-order UTF-16 and code page 932, and converts UTF-8 in one
 * pass. Each encoder or decoder opens its converter once and keeps it as an opaque pointer. It
 * resets the converter's state before every call and closes it when destroyed.
 */
#include "platform/textconversion.h"

#include <QSysInfo>

#include <cerrno>
#include <iconv.h>

namespace {

const char *Utf16()
{
    // Host byte order lets char16_t arrays be handed to iconv as raw bytes, with no byte-order
    // mark.
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

bool Valid(void *converter)
{
    return iconv_t(converter) != iconv_t(-1);
}

void Close(void *converter)
{
    if (Valid(converter))
        iconv_close(iconv_t(converter));
}

} // namespace

CodePage932Encoder::CodePage932Encoder()
    : converter(iconv_open("CP932", Utf16()))
{
}

CodePage932Encoder::~CodePage932Encoder()
{
    Close(converter);
}

bool CodePage932Encoder::valid() const
{
    return Valid(converter);
}

qsizetype CodePage932Encoder::convert(const char16_t *units, qsizetype count, QByteArray &out)
{
    const iconv_t descriptor = iconv_t(converter);
    // The call with null buffers resets the converter's shift state, so nothing left from an
    // earlier call carries into this one.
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
        // out is shrunk back to what was written. On E2BIG the loop grows it again by the input
        // still left.
        out.resize(outPtr - out.constData());
        if (result != size_t(-1) || errno != E2BIG)
            break;
    }
    // iconv stops at the first unit it cannot convert, and inLeft still counts that unit. For
    // example, 5 units stopping at the third leave 6 bytes, so 2 units are returned.
    return count - qsizetype(inLeft / 2);
}

CodePage932Decoder::CodePage932Decoder()
    : converter(iconv_open(Utf16(), "CP932"))
{
}

CodePage932Decoder::~CodePage932Decoder()
{
    Close(converter);
}

bool CodePage932Decoder::valid() const
{
    return Valid(converter);
}

std::optional<char16_t> CodePage932Decoder::unit(const char *bytes, qsizetype size)
{
    const iconv_t descriptor = iconv_t(converter);
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char16_t unit[2];
    char *in = const_cast<char *>(bytes);
    char *out = reinterpret_cast<char *>(unit);
    size_t inLeft = size_t(size), outLeft = sizeof unit;
    // Room for two units lets a surrogate pair convert. Success still needs every byte consumed
    // and exactly two bytes written, so a pair is refused.
    if (iconv(descriptor, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0 || outLeft != sizeof unit - 2)
        return std::nullopt;
    return unit[0];
}

ConvertedText ConvertUtf8(QByteArrayView bytes)
{
    ConvertedText converted;
    const iconv_t descriptor = iconv_open(Utf16(), "UTF-8");
    if (descriptor == iconv_t(-1)) {
        converted.badByte = 0;
        return converted;
    }
    // UTF-8 gives no more UTF-16 units than it has bytes.
    converted.text.resize(bytes.size());
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *out = reinterpret_cast<char *>(converted.text.data());
    size_t outLeft = size_t(bytes.size()) * 2;
    const size_t result = iconv(descriptor, &in, &inLeft, &out, &outLeft);
    iconv_close(descriptor);
    converted.text.resize((out - reinterpret_cast<char *>(converted.text.data())) / 2);
    if (result == size_t(-1))
        converted.badByte = in - bytes.data();
    return converted;
}
