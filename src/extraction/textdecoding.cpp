/*
 * Turns file bytes into text, either with a code page 932 lookup table or with Qt's strict UTF-8
 * decoder, and notes the offset of the first byte that decodes to nothing. The table is built on
 * the first call from the platform converter and kept in a function-local static. On a UTF-8
 * error, ConvertUtf8 is called to learn that offset. LineOfOffset turns such an offset into a line
 * number.
 */
#include "extraction/textdecoding.h"

#include "platform/textconversion.h"

#include <QStringDecoder>

#include <array>
#include <memory>

namespace {

constexpr char16_t none = 0xFFFF; // a noncharacter: no code maps to it

// Code page 932 by table, taken once from the system's converter so that
// both read alike: iconv goes through UCS-4 a character at a time and takes
// three times as long over a whole-country file.
struct CodePage932Table
{
    std::array<char16_t, 256> single;
    std::array<bool, 256> lead{};
    // The index is the lead byte times 256 plus the trail byte. Entries are filled only for bytes
    // that decode to nothing on their own.
    std::array<char16_t, 65536> pair;

    CodePage932Table()
    {
        single.fill(none);
        pair.fill(none);
        // When the converter cannot be opened, every entry stays none, so any nonempty input
        // reports byte 0 as bad.
        CodePage932Decoder decoder;
        if (!decoder.valid())
            return;
        const auto convert = [&decoder](const char *bytes, qsizetype size) {
            return decoder.unit(bytes, size).value_or(none);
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
    }
};

DecodedText DecodeCodePage932(QByteArrayView bytes)
{
    static const std::unique_ptr<const CodePage932Table> table = std::make_unique<CodePage932Table>();
    DecodedText decoded;
    // Each input byte yields at most one unit, so the byte count bounds the output. For example,
    // one single-byte character followed by one two-byte pair gives two units in three slots, and
    // the final resize drops the spare slot.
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
    if (decoder.hasError()) {
        ConvertedText converted = ConvertUtf8(bytes); // which says where
        return {std::move(converted.text), converted.badByte};
    }
    return decoded;
}

int LineOfOffset(QByteArrayView bytes, qsizetype offset)
{
    return int(bytes.first(qBound<qsizetype>(0, offset, bytes.size())).count('\n')) + 1;
}
