#include "extraction/textdecoding.h"

#include <QStringDecoder>
#include <QSysInfo>

#include <iconv.h>

#include <array>
#include <memory>

namespace {

const char *Utf16()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

DecodedText DecodeWithIconv(QByteArrayView bytes, const char *encoding)
{
    DecodedText decoded;
    const iconv_t descriptor = iconv_open(Utf16(), encoding);
    if (descriptor == iconv_t(-1)) {
        decoded.badByte = 0;
        return decoded;
    }
    // Neither encoding gives more UTF-16 units than it has bytes.
    decoded.text.resize(bytes.size());
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *out = reinterpret_cast<char *>(decoded.text.data());
    size_t outLeft = size_t(bytes.size()) * 2;
    const size_t result = iconv(descriptor, &in, &inLeft, &out, &outLeft);
    iconv_close(descriptor);
    decoded.text.resize((out - reinterpret_cast<char *>(decoded.text.data())) / 2);
    if (result == size_t(-1))
        decoded.badByte = in - bytes.data();
    return decoded;
}

constexpr char16_t none = 0xFFFF; // a noncharacter: no code maps to it

// Code page 932 by table, taken once from iconv so that both read alike:
// iconv goes through UCS-4 a character at a time and takes three times as
// long over a whole-country file.
struct CodePage932Table
{
    std::array<char16_t, 256> single;
    std::array<bool, 256> lead{};
    std::array<char16_t, 65536> pair;

    CodePage932Table()
    {
        single.fill(none);
        pair.fill(none);
        const iconv_t descriptor = iconv_open(Utf16(), "CP932");
        if (descriptor == iconv_t(-1))
            return;
        const auto convert = [descriptor](const char *bytes, size_t size) -> char16_t {
            iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
            char16_t unit[2];
            char *in = const_cast<char *>(bytes);
            char *out = reinterpret_cast<char *>(unit);
            size_t inLeft = size, outLeft = sizeof unit;
            if (iconv(descriptor, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0
                || outLeft != sizeof unit - 2)
                return none;
            return unit[0];
        };
        for (int b = 0; b < 256; ++b) {
            const char one = char(b);
            single[b] = convert(&one, 1);
            if (single[b] != none)
                continue;
            for (int t = 0; t < 256; ++t) {
                const char two[2] = {char(b), char(t)};
                pair[b << 8 | t] = convert(two, 2);
                lead[b] = lead[b] || pair[b << 8 | t] != none;
            }
        }
        iconv_close(descriptor);
    }
};

DecodedText DecodeCodePage932(QByteArrayView bytes)
{
    static const std::unique_ptr<const CodePage932Table> table = std::make_unique<CodePage932Table>();
    DecodedText decoded;
    decoded.text.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(decoded.text.data());
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype k = 0;
    while (k < size) {
        const uchar b = in[k];
        if (const char16_t unit = table->single[b]; unit != none) {
            *out++ = unit;
            ++k;
            continue;
        }
        const char16_t unit = table->lead[b] && k + 1 < size ? table->pair[b << 8 | in[k + 1]] : none;
        if (unit == none) {
            decoded.badByte = k;
            break;
        }
        *out++ = unit;
        k += 2;
    }
    decoded.text.resize(out - reinterpret_cast<char16_t *>(decoded.text.data()));
    return decoded;
}

} // namespace

DecodedText DecodeText(QByteArrayView bytes, CsvEncoding encoding)
{
    if (encoding == CsvEncoding::CodePage932)
        return DecodeCodePage932(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    DecodedText decoded{decoder.decode(bytes), {}};
    if (decoder.hasError())
        return DecodeWithIconv(bytes, "UTF-8"); // which says where
    return decoded;
}

int LineOfOffset(QByteArrayView bytes, qsizetype offset)
{
    return int(bytes.first(qBound<qsizetype>(0, offset, bytes.size())).count('\n')) + 1;
}
