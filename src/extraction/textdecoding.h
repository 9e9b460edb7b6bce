#pragma once

#include "extraction/csvoutput.h"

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
// Bytes to text: code page 932 as Windows reads it (the inverse of
// EncodeCodePage932, as iconv's CP932), or strict UTF-8.
DecodedText DecodeText(QByteArrayView bytes, CsvEncoding encoding);

// The 1-based line of a byte offset: line feeds before it, plus one.
int LineOfOffset(QByteArrayView bytes, qsizetype offset);
