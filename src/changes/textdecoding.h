#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

struct DecodedText
{
    QString text;
    // The offset of the first byte that is no character of the encoding; no
    // value when every byte was read.
    std::optional<qsizetype> badByte;
};
// Bytes to text through iconv; "CP932" reads code page 932 as Windows does,
// the inverse of EncodeCodePage932, and "UTF-8" is strict.
DecodedText DecodeText(QByteArrayView bytes, const char *encoding);

// The 1-based line of a byte offset: line feeds before it, plus one.
int LineOfOffset(QByteArrayView bytes, qsizetype offset);
