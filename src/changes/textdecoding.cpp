/*
 * Decodes bytes into UTF-16 text of the machine's byte order with one iconv call, keeping where it
 * stopped, and maps a byte offset to its line.
 */
#include "textdecoding.h"

#include <QSysInfo>

#include <iconv.h>

DecodedText DecodeText(QByteArrayView bytes, const char *encoding)
{
    DecodedText decoded;
    const iconv_t descriptor
        = iconv_open(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE", encoding);
    if (descriptor == iconv_t(-1)) {
        // An encoding iconv cannot open reads as failing at the first byte.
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
    // Kept to the units written; on failure, in stops at the unconvertible byte.
    decoded.text.resize((out - reinterpret_cast<char *>(decoded.text.data())) / 2);
    if (result == size_t(-1))
        decoded.badByte = in - bytes.data();
    return decoded;
}

int LineOfOffset(QByteArrayView bytes, qsizetype offset)
{
    return int(bytes.first(qBound<qsizetype>(0, offset, bytes.size())).count('\n')) + 1;
}
