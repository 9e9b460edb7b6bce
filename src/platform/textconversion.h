#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Code page 932 as Windows has it, and strict UTF-8, by the system's own
// converters (iconv here), so that what is written and what is read agree.

// From QString's UTF-16 to code page 932.
class CodePage932Encoder
{
public:
    CodePage932Encoder();
    ~CodePage932Encoder();
    CodePage932Encoder(const CodePage932Encoder &) = delete;
    CodePage932Encoder &operator=(const CodePage932Encoder &) = delete;

    // False when the system has no such converter.
    bool valid() const;
    // Converts units until the end or the first unit it cannot convert;
    // returns how many units it consumed.
    qsizetype convert(const char16_t *units, qsizetype count, QByteArray &out);

private:
    void *converter;
};

// From code page 932 to UTF-16, a character at a time.
class CodePage932Decoder
{
public:
    CodePage932Decoder();
    ~CodePage932Decoder();
    CodePage932Decoder(const CodePage932Decoder &) = delete;
    CodePage932Decoder &operator=(const CodePage932Decoder &) = delete;

    bool valid() const;
    // The one UTF-16 unit that the size bytes are as a whole; no value when
    // they are no character, more than one, or one beyond a single unit.
    std::optional<char16_t> unit(const char *bytes, qsizetype size);

private:
    void *converter;
};

struct ConvertedText
{
    QString text;
    // The offset of the first byte that is no character; 0 when there is no converter.
    std::optional<qsizetype> badByte;
};
// UTF-8 as far as it is UTF-8, and where it stops being so.
ConvertedText ConvertUtf8(QByteArrayView bytes);
